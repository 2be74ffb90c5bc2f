// USERINFO.DAT: 19 lines read on top of the DOOR.SYS of the same directory
// (DropFileType 8); only USERINFO.DAT is written back.
#pragma once
#include <string>
#include <vector>

#include "context/caller_record.h"
#include "context/carried.h"
#include "dropfiles/text_drop_file.h"

namespace dropfiles {

constexpr size_t kUserInfoLines = 19;

void ParseUserInfo(const std::vector<std::string>& lines, const ParseContext& context,
                   CallerRecord& caller, CarriedValues& carried);
std::string FormatUserInfo(const CallerRecord& caller, const CarriedValues& carried);

}  // namespace dropfiles
