#include "dropfiles/drop_file.h"

#include "dropfiles/callinfo.h"
#include "dropfiles/door32_sys.h"
#include "dropfiles/door_sys.h"
#include "dropfiles/dorinfo.h"
#include "dropfiles/gtuser.h"
#include "dropfiles/pcboard_sys.h"
#include "dropfiles/sfdoors.h"
#include "dropfiles/tribbs.h"
#include "dropfiles/userinfo.h"
#include "dropfiles/users_sys.h"
#include "platform/numbers.h"

namespace dropfiles {

namespace {

// GTUSER.BBS gives no port and no node: configuration lines 5 and 6 do.
void PortAndNodeFromConfig(platform::TextFile& config, CallerRecord& caller) {
  if (config.Open && platform::HasNextLine(config)) {
    caller.ComPortText = platform::Trim(platform::ReadLine(config));
    caller.ComPort = PortNumberOf(caller.ComPortText);
  }
  if (config.Open && platform::HasNextLine(config))
    caller.NodeNumber = platform::ReadInt16(platform::Trim(platform::ReadLine(config)));
  if (caller.ComPort <= 0) caller.ComPort = 1;
  if (caller.NodeNumber <= 0) caller.NodeNumber = 1;
}

}  // namespace

DropFileResult ReadDropFile(const DropFileIo& io, platform::TextFile& config, CallerRecord& caller,
                            CarriedValues& carried) {
  const std::string path = caller.DropFilePath;
  if (path.ends_with("PCBOARD.SYS")) return ReadPcboardSys(io, caller, carried);
  if (path.ends_with("USERS.SYS")) return ReadUsersSys(io, caller, carried);
  if (path.ends_with("DOOR32.SYS")) return ReadDoor32Sys(io, caller, carried);
  if (path.ends_with("DOOR.SYS")) return ReadDoorSys(io, caller, carried);
  if (path.ends_with("CALLINFO.BBS")) return ReadCallInfo(io, caller, carried);
  if (Right(path, 12).find("DORINFO") != std::string::npos) return ReadDorInfo(io, caller, carried);
  if (path.ends_with("SFDOORS.DAT")) return ReadSfDoors(io, caller, carried);
  if (path.ends_with("USERINFO.DAT")) {
    // USERINFO.DAT lies on top of the DOOR.SYS of its directory.
    caller.DropFilePath = path.substr(0, path.size() - 12) + "DOOR.SYS";
    const DropFileResult door_sys = ReadDoorSys(io, caller, carried);
    caller.DropFilePath = path;
    if (door_sys.Failure != DropFileFailure::None) return door_sys;
    return ReadUserInfo(io, caller, carried);
  }
  if (path.ends_with("GTUSER.BBS")) {
    PortAndNodeFromConfig(config, caller);
    return ReadGtUser(io, caller, carried);
  }
  if (path.ends_with("TRIBBS.SYS")) return ReadTriBbs(io, caller, carried);
  return {DropFileFailure::UnknownName};
}

DropFileResult WriteDropFile(const DropFileIo& io, const CallerRecord& caller,
                             const CarriedValues& carried) {
  switch (caller.DropFileType) {
    case 1:
      WritePcboardSys(io, caller, carried);
      return {};
    case 2:
      WriteUsersSys(io, caller, carried);
      return {};
    case 3:
      WriteDoorSys(io, caller, carried);
      return {};
    case 4:
      WriteCallInfo(io, caller, carried);
      return {};
    case 5:
    case 9:
    case 11:
      return {};  // GTUSER.BBS and DOOR32.SYS are never read back by the BBS
    case 6:
      WriteDorInfo(io, caller, carried);
      return {};
    case 7:
      WriteSfDoors(io, caller, carried);
      return {};
    case 8:
      WriteUserInfo(io, caller, carried);
      return {};
    case 10:
      WriteTriBbs(io, caller, carried);
      return {};
    default:
      return {DropFileFailure::NoWriter};
  }
}

void FixUpCaller(CallerRecord& caller) {
  if (caller.FirstName.empty() && HasBlank(caller.UserName))
    caller.FirstName = BeforeFirstBlank(caller.UserName);
  caller.LocalMode = caller.BaudText == "LOCAL" ? 1 : 0;
}

}  // namespace dropfiles
