// DOOR32.SYS: 11 lines, the drop file of today's BBS packages (DropFileType 11). The
// comm type and handle are kept for the door's choice of connection; nothing is ever
// written back.
#pragma once
#include <string>
#include <vector>

#include "context/caller_record.h"
#include "context/carried.h"
#include "dropfiles/text_drop_file.h"

namespace dropfiles {

constexpr size_t kDoor32Lines = 11;

void ParseDoor32Sys(const std::vector<std::string>& lines, const ParseContext& context,
                    CallerRecord& caller, CarriedValues& carried);

}  // namespace dropfiles
