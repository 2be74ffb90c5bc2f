// CALLINFO.BBS: 36 lines, connect rate as a one-digit code (DropFileType 4).
#pragma once
#include <string>
#include <vector>

#include "context/caller_record.h"
#include "context/carried.h"
#include "dropfiles/text_drop_file.h"

namespace dropfiles {

constexpr size_t kCallInfoLines = 36;

void ParseCallInfo(const std::vector<std::string>& lines, const ParseContext& context,
                   CallerRecord& caller, CarriedValues& carried);
std::string FormatCallInfo(const CallerRecord& caller, const CarriedValues& carried);

}  // namespace dropfiles
