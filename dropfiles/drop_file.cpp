#include "dropfiles/drop_file.h"

#include "context/error_lines.h"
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
#include "monitor/monitor.h"
#include "platform/delay.h"
#include "platform/exits.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "screen/helpers.h"

namespace dropfiles {

namespace {

bool EndsWith(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

[[noreturn]] void ConfigurationError(DoorContext& d) {
  platform::RingLocalBell(d.Io.Console);
  platform::WriteConsole(
      d.Io.Console, "\r\n"
                    "Configuration error!  You must specify the path to one of the following:\r\n"
                    "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,\r\n"
                    "DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS or TRIBBS.SYS\r\n");
  platform::Delay(d.Io.Clock, d.Io.Console, 3, false);
  d.Caller.DropFileType = 0;
  throw platform::ProgramEnd{};
}

void WriteErrorScreen(DoorContext& d) {
  platform::RingLocalBell(d.Io.Console);
  platform::WriteConsole(d.Io.Console, "\x1b[0m\x1b[2J");
  screen::BigBanner(d, "ERROR!", "#", 8, 20, 207);
  platform::WriteConsole(d.Io.Console, "\x1b[0m\x1b[20;20HError writing System File!!");
  monitor::FlushMonitor(d.Monitor, d.Io.Console);  // the monitor sees it before the pause
  platform::Delay(d.Io.Clock, d.Io.Console, 4, false);
}

// GTUSER.BBS gives no port and no node: configuration lines 5 and 6 do.
void PortAndNodeFromConfig(DoorContext& d) {
  platform::TextFile& config = d.Startup.ConfigFile;
  if (config.Open && platform::HasNextLine(config)) {
    d.Caller.ComPortText = platform::Trim(platform::ReadLine(config));
    d.Caller.ComPort = PortNumberOf(d.Caller.ComPortText);
  }
  if (config.Open && platform::HasNextLine(config))
    d.Caller.NodeNumber = platform::ReadInt16(platform::Trim(platform::ReadLine(config)));
  if (d.Caller.ComPort <= 0) d.Caller.ComPort = 1;
  if (d.Caller.NodeNumber <= 0) d.Caller.NodeNumber = 1;
}

}  // namespace

void ReadDropFile(DoorContext& d) {
  const std::string path = d.Caller.DropFilePath;
  if (EndsWith(path, "PCBOARD.SYS")) return ReadPcboardSys(d);
  if (EndsWith(path, "USERS.SYS")) return ReadUsersSys(d);
  if (EndsWith(path, "DOOR32.SYS")) return ReadDoor32Sys(d);
  if (EndsWith(path, "DOOR.SYS")) return ReadDoorSys(d);
  if (EndsWith(path, "CALLINFO.BBS")) return ReadCallInfo(d);
  if (Right(path, 12).find("DORINFO") != std::string::npos) return ReadDorInfo(d);
  if (EndsWith(path, "SFDOORS.DAT")) return ReadSfDoors(d);
  if (EndsWith(path, "USERINFO.DAT")) {
    // USERINFO.DAT lies on top of the DOOR.SYS of its directory.
    d.Caller.DropFilePath = path.substr(0, path.size() - 12) + "DOOR.SYS";
    ReadDoorSys(d);
    d.Caller.DropFilePath = path;
    return ReadUserInfo(d);
  }
  if (EndsWith(path, "GTUSER.BBS")) {
    PortAndNodeFromConfig(d);
    return ReadGtUser(d);
  }
  if (EndsWith(path, "TRIBBS.SYS")) return ReadTriBbs(d);
  ConfigurationError(d);
}

void WriteDropFile(DoorContext& d) {
  switch (d.Caller.DropFileType) {
    case 1:
      return WritePcboardSys(d);
    case 2:
      return WriteUsersSys(d);
    case 3:
      return WriteDoorSys(d);
    case 4:
      return WriteCallInfo(d);
    case 5:
    case 9:
    case 11:
      return;  // GTUSER.BBS and DOOR32.SYS are never read back by the BBS
    case 6:
      return WriteDorInfo(d);
    case 7:
      return WriteSfDoors(d);
    case 8:
      return WriteUserInfo(d);
    case 10:
      return WriteTriBbs(d);
    default:
      return WriteErrorScreen(d);
  }
}

void CheckDropFile(DoorContext& d, const std::string& path, int16_t error_line) {
  if (platform::FileExists(HostPathOf(d, path))) return;
  platform::WriteConsole(d.Io.Console, "\x1b[0m\x1b[2J");
  platform::RingLocalBell(d.Io.Console);
  platform::WriteConsole(d.Io.Console, "\x1b[0;1;31;40m\x1b[19;20HError reading System File!!");
  platform::Delay(d.Io.Clock, d.Io.Console, 4, true);
  platform::ErrorTrap(53, error_line);
}

void FixUpCaller(CallerRecord& caller) {
  if (caller.FirstName.empty() && HasBlank(caller.UserName))
    caller.FirstName = BeforeFirstBlank(caller.UserName);
  caller.LocalMode = caller.BaudText == "LOCAL" ? 1 : 0;
}

}  // namespace dropfiles
