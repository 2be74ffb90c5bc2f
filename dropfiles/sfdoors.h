// SFDOORS.DAT: 33 lines, rate "0" for a local call (DropFileType 7).
#pragma once
#include <string>
#include <vector>

#include "context/caller_record.h"
#include "context/carried.h"
#include "dropfiles/text_drop_file.h"

namespace dropfiles {

constexpr size_t kSfDoorsLines = 33;

// Seconds after midnight as SFDOORS.DAT's logon time: 33900 gives "9:25", 32700 "9:5".
std::string SfDoorsLogonText(int64_t seconds);
void ParseSfDoors(const std::vector<std::string>& lines, const ParseContext& context,
                  CallerRecord& caller, CarriedValues& carried);
std::string FormatSfDoors(const CallerRecord& caller, const CarriedValues& carried);

}  // namespace dropfiles
