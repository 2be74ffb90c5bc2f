// DOOR.SYS: 52 lines, the common drop file of most BBS packages (DropFileType 3).
#pragma once
#include <string>
#include <vector>

#include "context/caller_record.h"
#include "context/carried.h"
#include "dropfiles/text_drop_file.h"

namespace dropfiles {

constexpr size_t kDoorSysLines = 52;

void ParseDoorSys(const std::vector<std::string>& lines, const ParseContext& context,
                  CallerRecord& caller, CarriedValues& carried);
std::string FormatDoorSys(const CallerRecord& caller, const CarriedValues& carried);

}  // namespace dropfiles
