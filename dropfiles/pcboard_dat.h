// PCBOARD.DAT, the BBS's configuration: at least 119 lines, of which the door needs
// line 29 (the users file) and line 78 (sysop next).
#pragma once
#include <string>
#include <vector>

#include "context/caller_record.h"
#include "context/carried.h"
#include "dropfiles/drop_file_io.h"
#include "platform/environment.h"

namespace dropfiles {

constexpr size_t kPcboardDatLines = 119;

struct PcboardDat {
  std::string UsersFilePath;  // line 29
  bool SysopNext = false;     // line 78 holds -1
};

// Throws platform::TrappedError 62 "Input Past End" for fewer than 119 lines.
PcboardDat ParsePcboardDat(const std::vector<std::string>& lines);
// PCBDAT when set, else beside PCBOARD.SYS (DropFileType 1) or USERS.SYS (2).
std::string PcboardDatPath(const CallerRecord& caller, const platform::Environment& env);
// Sets carried.UsersFilePath, and SysopFlag "X" when line 78 says so and none is set.
void ReadPcboardDat(const DropFileIo& io, CallerRecord& caller, CarriedValues& carried);

}  // namespace dropfiles
