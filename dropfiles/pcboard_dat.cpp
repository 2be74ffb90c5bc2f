/*
 * Finds PCBOARD.DAT and takes the users file path and the sysop setting from it. ReadPcboardDat
 * needs DropFileType and DropFilePath set, and has to follow the parsing of the PCBOARD.SYS
 * record, which would overwrite SysopFlag.
 */
#include "dropfiles/pcboard_dat.h"

#include "context/error_lines.h"
#include "dropfiles/text_drop_file.h"
#include "platform/exits.h"
#include "platform/files/files.h"
#include "platform/numbers.h"

namespace dropfiles {

PcboardDat ParsePcboardDat(const std::vector<std::string>& lines) {
  if (lines.size() < kPcboardDatLines) platform::ErrorTrap(62);
  PcboardDat dat;
  dat.UsersFilePath = platform::Trim(lines[28]);
  dat.SysopNext = platform::ReadNumber(lines[77]) == -1;
  return dat;
}

std::string PcboardDatPath(const CallerRecord& caller, const platform::Environment& env) {
  const std::string from_env = platform::EnvOrEmpty(env, "PCBDAT");
  if (!from_env.empty()) return from_env;
  const std::string& path = caller.DropFilePath;
  // PCBOARD.SYS loses its last 3 characters and gains DAT; the other case drops the 9 of
  // USERS.SYS. A path shorter than that is cut to nothing.
  if (caller.DropFileType == kPcboardSysType)
    return Left(path, path.size() >= 3 ? path.size() - 3 : 0) + "DAT";
  return Left(path, path.size() >= 9 ? path.size() - 9 : 0) + "PCBOARD.DAT";
}

void ReadPcboardDat(const DropFileIo& io, CallerRecord& caller, CarriedValues& carried) {
  platform::AtErrorLine(lines::kPcboardDatRead, [&] {
    const std::string host = platform::HostPath(io.Paths, PcboardDatPath(caller, io.Env), io.Env);
    const PcboardDat dat = ParsePcboardDat(platform::ReadTextLines(host));
    carried.UsersFilePath = dat.UsersFilePath;
    if (dat.SysopNext && caller.SysopFlag.empty())
      caller.SysopFlag.assign(1, 'X');  // assign: GCC 12 warns falsely on = "X"
  });
}

}  // namespace dropfiles
