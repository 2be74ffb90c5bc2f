// OpenDevices and RunProgram: the devices of a real run, and the one catch.
#include "door/run_program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <new>
#include <vector>

#include "context/error_lines.h"
#include "door/error_trap.h"
#include "door/failure_advice.h"
#include "door/input/input_line.h"
#include "door/input/time_checks.h"
#include "door/node_monitor.h"
#include "door/start_door.h"
#include "door/tell_sysop.h"
#include "link/choose_connection.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/exits.h"
#include "platform/numbers.h"
#include "platform/signals.h"

namespace door {

namespace {

bool SameTerminal(int a, int b) {
  struct stat sa {
  }, sb{};
  if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0) return false;
  return S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode) && sa.st_rdev == sb.st_rdev;
}

bool SameDeviceAsPath(int fd, const std::string& path) {
  struct stat sf {
  }, sp{};
  if (::fstat(fd, &sf) != 0 || ::stat(path.c_str(), &sp) != 0) return false;
  return S_ISCHR(sf.st_mode) && S_ISCHR(sp.st_mode) && sf.st_rdev == sp.st_rdev;
}

// Would this terminal also be the caller's connection? Checked before the terminal is
// taken, so that neither the alternate screen nor the sysop's keys reach the caller.
bool CouldBeCallersLink(const DoorContext& d, const CommandMarkers& markers, int console_fd) {
  if (markers.Local == 1) return false;
  std::vector<int> caller_fds;
  if (markers.FossilMode == 1) {
    const auto value = platform::GetEnv(d.Io.Env, "KARVEL_LINK");
    caller_fds = callerlink::DescriptorsOf(callerlink::ParseLinkValue(value.value_or("stdio")));
  }
  for (int fd : caller_fds)
    if (SameTerminal(console_fd, fd)) return true;
  for (const auto& [name, value] : d.Io.Env.Values)
    if (name.rfind("KARVEL_COM", 0) == 0 && SameDeviceAsPath(console_fd, value)) return true;
  return false;
}

void AttachSysopConsole(DoorContext& d) {
  const CommandMarkers markers = ReadCommandMarkers(d.Startup.CommandText, d.Io.Env);
  const ConsoleChoice choice = ChooseConsole(markers.Local, d.Io.Env);
  int in_fd = -1, out_fd = -1;
  platform::OwnedFd device;
  switch (choice.Source) {
    case ConsoleSource::Headless:
      return;
    case ConsoleSource::OwnTerminal:
      if (!::isatty(0) || !::isatty(1) || !SameTerminal(0, 1)) return;
      in_fd = 0;
      out_fd = 1;
      break;
    case ConsoleSource::Stdio:
      in_fd = 0;
      out_fd = 1;
      break;
    case ConsoleSource::Device:
      // Never held in open by a serial line without carrier; writes never block either.
      device.Reset(::open(choice.DevicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
      if (!device.IsOpen()) return;
      in_fd = out_fd = device.Get();
      break;
  }
  if (CouldBeCallersLink(d, markers, in_fd) || CouldBeCallersLink(d, markers, out_fd) ||
      !platform::AttachConsole(d.Io.Console, in_fd, out_fd))
    return;
  d.Startup.ConsoleFd = in_fd;
  d.Startup.ConsoleDevice = std::move(device);
}

void ReleaseConsole(DoorContext& d) {
  platform::DetachConsole(d.Io.Console);
  d.Startup.ConsoleDevice.Reset();
  d.Startup.ConsoleFd = -1;
}

// A caller still on the line learns that the call ends, instead of being dropped.
void TellCallerNotAvailable(DoorContext& d) {
  callerlink::Link& caller = d.Io.Link;
  if (!caller.Open || caller.HungUp || d.Caller.LocalMode != 0) return;
  callerlink::SendHeld(caller);        // what the door said before the failure goes first
  constexpr int kSendAtMostMs = 2000;  // a caller who does not read does not hold the end
  caller.SendStallMs = std::min(caller.SendStallMs, kSendAtMostMs);
  callerlink::SendText(caller,
                       "\r\nSorry, this door is not available right now. The sysop has been "
                       "told.\r\n");
}

// The caller's line, the sysop's line on standard error, then the trap screen and the
// line of KARVEL.ERR.
void ShowQuietly(DoorContext& d, const platform::TrappedError& error, const ProgramAdvice* advice) {
  try {
    TellCallerNotAvailable(d);
    TellSysop(d, FailureAdvice(FactsOfFailure(d, error), advice));
  } catch (...) {
    // Telling is best effort: the trap screen and the log line still follow.
  }
  try {
    ShowTrappedError(d, error);
  } catch (...) {
    // The trap screen is the last thing a run does; nothing may escape it.
  }
}

void RunCarrierLost(DoorContext& d, const ProgramAdvice* advice) {
  d.Time.CarrierWatch = 0;  // the goodbye path must not fire the watch again
  try {
    CarrierLost(d);
  } catch (const platform::ProgramEnd&) {
  } catch (const platform::TrappedError& error) {
    ShowQuietly(d, error, advice);
  } catch (const platform::CarrierGone&) {
  } catch (const std::bad_alloc&) {
    ShowQuietly(d, {7, lines::kRunProgram}, advice);
  } catch (const std::exception&) {
    ShowQuietly(d, {5, lines::kRunProgram}, advice);
  }
}

// The sysop's F8 found while a send waited for a caller who does not read.
void RunSysopLeaves(DoorContext& d, const ProgramAdvice* advice) {
  try {
    LeaveAtSysopsF8(d);
  } catch (const platform::ProgramEnd&) {
  } catch (const platform::TrappedError& error) {
    ShowQuietly(d, error, advice);
  } catch (const platform::CarrierGone&) {
    RunCarrierLost(d, advice);
  } catch (const platform::SysopLeaves&) {
  } catch (const std::bad_alloc&) {
    ShowQuietly(d, {7, lines::kRunProgram}, advice);
  } catch (const std::exception&) {
    ShowQuietly(d, {5, lines::kRunProgram}, advice);
  }
}

}  // namespace

ConsoleChoice ChooseConsole(int16_t local_call, const platform::Environment& env) {
  const auto named = platform::GetEnv(env, "KARVEL_CONSOLE");
  if (named && !platform::Trim(*named).empty()) {
    const std::string value = platform::Trim(*named);
    if (platform::UpperCase(value) == "STDIO") return {ConsoleSource::Stdio, {}};
    return {ConsoleSource::Device, value};
  }
  if (local_call == 1) return {ConsoleSource::OwnTerminal, {}};
  return {ConsoleSource::Headless, {}};
}

void OpenDevices(DoorContext& d) {
  d.Io.Env = platform::CaptureEnvironment();
  d.Io.Clock = platform::Clock{};
  platform::CatchSignals(d.Io.Signals);
  d.Io.Console.WakeFd = d.Io.Signals.Fd.Get();  // no wait for the sysop's terminal outlasts them
  if (const auto wav = platform::GetEnv(d.Io.Env, "KARVEL_WAV")) d.Io.Tone.WavPath = *wav;
  AttachSysopConsole(d);
}

int RunProgram(DoorContext& d, const std::function<void()>& body, const ProgramAdvice* advice) {
  try {
    body();
  } catch (const platform::TrappedError& error) {
    ShowQuietly(d, error, advice);
  } catch (const platform::CarrierGone&) {
    RunCarrierLost(d, advice);
  } catch (const platform::SysopLeaves&) {
    RunSysopLeaves(d, advice);
  } catch (const platform::ProgramEnd&) {
  } catch (const std::bad_alloc&) {
    ShowQuietly(d, {7, lines::kRunProgram}, advice);
  } catch (const std::exception&) {
    ShowQuietly(d, {5, lines::kRunProgram}, advice);
  } catch (...) {
    ShowQuietly(d, {5, lines::kRunProgram}, advice);
  }
  try {
    CloseMonitor(d);  // the monitor is told the door has ended
  } catch (...) {
  }
  callerlink::CloseLink(d.Io.Link);
  ReleaseConsole(d);
  WriteHeldSysopNotices(d);
  platform::ReleaseSignals(d.Io.Signals);
  return 0;
}

}  // namespace door
