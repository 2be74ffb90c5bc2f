// SysopShell (F5): the sysop's terminal handed to an interactive shell while the
// caller waits; the link stays open and nothing is read from it meanwhile.
#include <string>

#include "door/input/time_checks.h"
#include "door/node_monitor.h"
#include "door/sysop.h"
#include "link/link.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/interactive_shell.h"
#include "platform/signals.h"
#include "screen/local_screen.h"
#include "screen/output.h"
#include "screen/print_coded.h"

namespace door {

namespace {

void RunShell(DoorContext& d) {
  screen::SendHeldOutput(d);
  platform::Console& console = d.Io.Console;
  platform::SuspendConsole(console);
  // SIGHUP or SIGTERM from the BBS hangs the shell up: the call ends at once.
  platform::RunInteractiveShell(d.Io.Env, {console.InFd, console.OutFd, console.OutFd},
                                platform::ChildSignalMask(), d.Io.Signals.Fd.Get());
  platform::ResumeConsole(console);
}

// A caller who hung up while the shell ran is acted on now.
void CheckCallerAfterShell(DoorContext& d) {
  const platform::SignalSeen signal = platform::TakeSignal(d.Io.Signals);
  if (signal == platform::SignalSeen::HangUp || signal == platform::SignalSeen::Terminate)
    CarrierLost(d);
  if (d.Caller.LocalMode == 0) {
    callerlink::PumpInput(d.Io.Link);
    if (callerlink::NoCarrier(d.Io.Link) != 0) CarrierLost(d);
  }
}

}  // namespace

void SysopShell(DoorContext& d) {
  // Only a sysop at a terminal can have a shell: the local one, else the monitor's.
  const bool local_terminal = platform::HasTerminal(d.Io.Console);
  if (!local_terminal && !monitor::MonitorAttached(d.Monitor)) return;

  // 1-2
  const SavedCall saved = SaveCall(d);
  screen::NewLines(d, 1);
  screen::PrintCoded(d, std::string_view("Sysop has exited to DOS ..."),
                     {.Foreground = 12, .Background = 0, .NewLine = 1});
  screen::NewLines(d, 1);

  // 3: the whole local screen, cleared, for the shell.
  const bool cursor_visible = d.Io.Console.Model.CursorVisible;
  screen::ClearLocalScreen(d, cursor_visible);  // a monitor sees the shell start
  if (local_terminal)
    RunShell(d);
  else
    RunMonitorShell(d);

  // 4: the shell's minutes are no keyboard idleness.
  screen::ClearLocalScreen(d, cursor_visible);
  d.Time.IdleSince = platform::SecondsOfDay(d.Io.Clock);
  CheckCallerAfterShell(d);

  // 5-6
  screen::ClearScreen(d, 0);
  screen::NewLines(d, 2);
  screen::PrintCoded(d, std::string_view("I'm back. Thanks for waiting!"),
                     {.Foreground = 11, .Background = 0, .NewLine = 1, .Center = 1});
  ReturnToCall(d, saved);
}

}  // namespace door
