// StartDoor: the command line, the configuration file, the drop file, the status bar
// and the caller's link, in the documented order.
#include "door/start_door.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "context/error_lines.h"
#include "door/drop_file.h"
#include "door/drop_file_age.h"
#include "door/error_trap.h"
#include "door/failure_advice.h"
#include "door/leave_door.h"
#include "door/tell_sysop.h"
#include "dropfiles/drop_file.h"
#include "link/choose_connection.h"
#include "platform/console/console.h"
#include "platform/delay.h"
#include "platform/error_numbers.h"
#include "platform/exits.h"
#include "platform/files/files.h"
#include "platform/numbers.h"
#include "screen/cursor.h"
#include "screen/local_screen.h"
#include "screen/output.h"
#include "screen/print_coded.h"
#include "screen/status_line.h"

namespace door {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

using platform::AtErrorLine;
using platform::kDeviceUnavailable;

// A run with "LOCAL": the sysop at the console, no configuration or drop file.
void SetLocalCallValues(DoorContext& d) {
  dropfiles::CallerRecord& c = d.Caller;
  c.UserName = "SysOp";
  c.FirstName = "SysOp";
  c.MinutesLeft = 999;
  c.TimesOn = 1;
  c.BbsName = "Local";
  c.ComPort = 1;
  c.NodeNumber = 1;
  c.LogonTimeText = platform::ClockText(d.Io.Clock).substr(0, 5);
  c.LogonMinute = static_cast<int16_t>(platform::ReadInt16(c.LogonTimeText.substr(0, 2)) * 60 +
                                       platform::ReadInt16(c.LogonTimeText.substr(3, 2)));
  c.LastDateOn = platform::SixDigitDate(d.Io.Clock);
  c.BaudText = "LOCAL";
  c.PortRateText = "LOCAL";
  c.LocalMode = 1;
  c.LocalDisplay = -1;
  c.AnsiMode = -1;
  c.ColorMode = -1;
}

[[noreturn]] void NoConfigurationFile(DoorContext& d) {
  TellSysop(d, "no configuration file named: the first word of the command line must be this "
               "node's configuration file (melodarc CONFIGFILE [/FD] [*CREDITS]; melodarc --help)");
  ShowErrorBanner(d);
  screen::ShowOnConsole(d, "No Configuration file has been specified!");
  screen::SendHeldOutput(d);
  platform::Delay(d.Io.Clock, d.Io.Console, d.Io.Signals, 3, false);
  throw platform::ProgramEnd{};
}

bool SameDevice(const callerlink::FdFacts& a, const callerlink::FdFacts& b) {
  if (!a.Open || !b.Open) return false;
  if (a.RDevice != 0 && a.RDevice == b.RDevice) return true;
  return a.Device == b.Device && a.Inode == b.Inode;
}

// The sysop's keys never go to the caller: a console that turns out to be the
// caller's connection is given up.
void GiveUpConsoleIfCaller(DoorContext& d, const callerlink::LinkTarget& link_target) {
  const int console_fd = d.Startup.ConsoleFd;
  if (console_fd < 0) return;
  const callerlink::FdFacts console = callerlink::DescribeFd(console_fd);
  bool same = false;
  for (const int fd : callerlink::DescriptorsOf(link_target))
    same = same || SameDevice(console, callerlink::DescribeFd(fd));
  if (const std::string device = callerlink::DeviceOf(link_target); !device.empty()) {
    struct stat st {};
    same = same || (::stat(device.c_str(), &st) == 0 && console.RDevice != 0 &&
                    console.RDevice == static_cast<uint64_t>(st.st_rdev));
  }
  if (!same) return;
  platform::DetachConsole(d.Io.Console);
  d.Io.Console.InFd = d.Io.Console.OutFd = -1;
  d.Startup.ConsoleFd = -1;
}

[[noreturn]] void FossilNotInitialized(DoorContext& d) {
  screen::ClearScreen(d, 0);
  screen::PrintCoded(
      d, std::string_view("Fossil driver not initialized!"),
      {.Foreground = 12, .Background = 0, .Blink = 1, .Row = 10, .NewLine = 1, .Center = 1});
  LogError(d, kDeviceUnavailable, lines::kStartFossil);  // the sysop learns why the call ended
  TellSysop(d, FailureAdvice(FactsOfFailure(d, {kDeviceUnavailable, lines::kStartFossil})));
  screen::SendHeldOutput(d);
  platform::Delay(d.Io.Clock, d.Io.Console, d.Io.Signals, 5, false);
  LeaveDoor(d, "Y");
}

void OpenCallerLink(DoorContext& d, const CommandMarkers& markers) {
  const callerlink::OpenArgs args{
      .Port = d.Caller.ComPort,
      .Irq = static_cast<int16_t>(markers.FossilMode == 1 ? 0 : markers.IrqNumber),
      .DataBits = 0,
      .Parity = 0,
      .Rate = 0,
      .FlowControl = 3,
      .Fossil = markers.FossilMode};
  const CallerLinkChoice choice = AtErrorLine(lines::kStartLinkFacts, [&] {
    return ChooseCallerLink(d, callerlink::FactsFromEnvironment(d.Io.Env, markers.FossilMode,
                                                                d.Caller.ComPort,
                                                                d.Startup.ConsoleFd));
  });
  const callerlink::LinkTarget& link_target = choice.Target;
  if (choice.LocalCall) {
    d.Caller.LocalMode = 1;
    return;
  }
  // A remote caller without a usable connection: say so rather than play to nobody.
  if (!callerlink::HasConnection(link_target))
    platform::ErrorTrap(kDeviceUnavailable, lines::kStartNoConnection);

  GiveUpConsoleIfCaller(d, link_target);
  const uint16_t status = callerlink::OpenLink(d.Io.Link, link_target, args);
  if (markers.FossilMode == 1) {
    if (status != callerlink::kFossilSignature || !d.Io.Link.Open) FossilNotInitialized(d);
  } else if (!d.Io.Link.Open || d.Io.Link.OpenError != 0) {
    // The serial device could not be opened: no caller would ever see a byte.
    platform::ErrorTrap(kDeviceUnavailable, lines::kStartSerialOpen);
  }
  d.Time.CarrierWatch = 1;
}

}  // namespace

void ReadConfiguration(DoorContext& d, const std::string& path) {
  platform::TextFile& file = d.Startup.ConfigFile;
  // The door keeps both paths upper-cased; the files are looked for as the command line
  // and the configuration spell them first, so that no directory need be read.
  platform::RememberSpelling(d.Io.Paths, path, ConfigPathAsGiven(d), d.Io.Env);
  platform::OpenTextFile(file, platform::HostPath(d.Io.Paths, path, d.Io.Env));
  dropfiles::CallerRecord& c = d.Caller;
  std::string first_line = platform::ReadLine(file);
  // An editor's UTF-8 byte-order mark is no part of the drop file's name.
  if (first_line.starts_with(kByteOrderMark)) first_line.erase(0, kByteOrderMark.size());
  const std::string drop_file_line = platform::Trim(first_line);
  c.DropFilePath = platform::UpperCase(drop_file_line);
  c.BbsName = platform::ReadLine(file);
  c.SysopFirstName = platform::ReadLine(file);
  c.SysopLastName = platform::ReadLine(file);
  c.DropFilePath = SubstituteEnvironment(c.DropFilePath, d.Io.Env);
  d.Startup.DropFileAsWritten = SubstituteEnvironment(drop_file_line, d.Io.Env);
  platform::RememberSpelling(d.Io.Paths, c.DropFilePath, d.Startup.DropFileAsWritten, d.Io.Env);
  c.BbsName = platform::Trim(c.BbsName);
  c.SysopFirstName = platform::Trim(c.SysopFirstName);
  c.SysopLastName = platform::Trim(c.SysopLastName);
  c.SysopName = c.SysopFirstName + " " + c.SysopLastName;
}

CallerLinkChoice ChooseCallerLink(const DoorContext& d, callerlink::ConnectionFacts facts) {
  const bool door32 = d.Caller.DropFileType == dropfiles::kDoor32SysType;
  if (door32) {
    facts.Door32 = callerlink::Door32Connection{
        .CommType = static_cast<int32_t>(std::clamp<int64_t>(d.Carried.Door32CommType, -1, 99)),
        .Handle = d.Carried.Door32Handle};
  }
  CallerLinkChoice choice{.Target = callerlink::ChooseConnection(facts)};
  // DOOR32.SYS comm type 0 with nothing handed over is the BBS's own local call.
  choice.LocalCall = !callerlink::HasConnection(choice.Target) && door32 &&
                     d.Carried.Door32CommType == callerlink::kCommLocal;
  return choice;
}

void StartDoor(DoorContext& d) {
  // Arm the error handling: every step below carries its ErrorLine. The DOS version
  // check has no meaning on Linux and always passes.
  AtErrorLine(lines::kStartBeforeConfig, [&] {
    d.Caller.TimeAdjust = 0;
    d.Startup.EntryMinute = platform::MinuteOfDay(d.Io.Clock);
    d.Time.IdleSince = platform::SecondsOfDay(d.Io.Clock);
    screen::SetCursor(d, {1, 1});
  });

  const CommandMarkers markers = AtErrorLine(
      lines::kStartMarkers, [&] { return ReadCommandMarkers(d.Startup.CommandText, d.Io.Env); });
  d.Startup.IrqNumber = markers.IrqNumber;
  if (markers.FossilMode == 1) d.Startup.FossilMode = 1;

  if (markers.Local == 1) {
    SetLocalCallValues(d);
  } else {
    const std::string path = platform::Trim(markers.ConfigPath);
    if (path.empty()) NoConfigurationFile(d);
    AtErrorLine(lines::kConfigFile, [&] { ReadConfiguration(d, path); });
    AtErrorLine(lines::kStartDropFile, [&] { ReadDropFile(d); });
    TellOldDropFile(d);
  }

  AtErrorLine(lines::kStartFixUp, [&] { dropfiles::FixUpCaller(d.Caller); });
  AtErrorLine(lines::kStartStatusLine, [&] {
    screen::UpdateTimeAccounting(d);
    screen::DrawStatusLine(d);
  });
  screen::ApplyLocalDisplay(d);  // a drop file may say the sysop keeps the display off
  screen::CursorFromLocalScreen(d);

  if (d.Caller.LocalMode != 1) AtErrorLine(lines::kStartLink, [&] { OpenCallerLink(d, markers); });
  // A local call is played at the sysop's terminal, and listens for no monitor: without
  // that terminal nobody could play, and the node would be held until the keyboard
  // time-out. (Most often a BBS's DOOR32.SYS of comm type 0 and a forgotten "/FD".)
  if (d.Caller.LocalMode == 1 && d.Startup.ConsoleFd < 0)
    platform::ErrorTrap(kDeviceUnavailable, lines::kStartLocalWithoutSysop);
  // A remote call listens for the sysop monitor of its node, from its first wait on
  // (MonitorPollFd); that never ends the call.
  d.Startup.MonitorAtFirstWait = d.Caller.LocalMode == 0;
}

}  // namespace door
