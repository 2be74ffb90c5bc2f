// TRIBBS.SYS: 18 lines kept exactly as read, blanks included (DropFileType 10).
#pragma once
#include <string>
#include <vector>

#include "context/caller_record.h"
#include "context/carried.h"
#include "dropfiles/text_drop_file.h"

namespace dropfiles {

constexpr size_t kTriBbsLines = 18;

void ParseTriBbs(const std::vector<std::string>& lines, const ParseContext& context,
                 CallerRecord& caller, CarriedValues& carried);
std::string FormatTriBbs(const CallerRecord& caller, const CarriedValues& carried);

}  // namespace dropfiles
