// SysopShell (F5): the sysop's terminal handed to an interactive shell while the
// caller waits; the link stays open and nothing is read from it meanwhile.
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "door/node_monitor.h"
#include "door/sysop.h"
#include "door/time_checks.h"
#include "link/link.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/screen_model.h"
#include "platform/signals.h"
#include "screen/print_coded.h"

namespace door {

namespace {

// In the child: only calls that are safe between fork and exec.
[[noreturn]] void ExecShell(const platform::Console& console, const char* shell) {
  platform::RestoreSignalsForChild();
  ::signal(SIGQUIT, SIG_DFL);
  ::dup2(console.InFd, STDIN_FILENO);
  ::dup2(console.OutFd, STDOUT_FILENO);
  ::dup2(console.OutFd, STDERR_FILENO);
  // Neither the caller's link nor any other descriptor of the door goes to the shell.
  ::close_range(3, ~0U, 0);
  ::execl(shell, shell, "-i", static_cast<char*>(nullptr));
  constexpr char kFailed[] = "The shell could not be started.\r\n";
  [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, kFailed, sizeof kFailed - 1);
  ::_exit(127);
}

// A job-control shell that died without handing the terminal back leaves the door in
// the background, where the next change of the terminal's mode would stop it.
void TakeTerminalBack(int fd) {
  if (fd < 0 || !::isatty(fd) || ::tcgetsid(fd) != ::getsid(0)) return;
  if (::tcgetpgrp(fd) == ::getpgrp()) return;
  struct sigaction ignore {};
  struct sigaction old {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGTTOU, &ignore, &old);
  ::tcsetpgrp(fd, ::getpgrp());
  ::sigaction(SIGTTOU, &old, nullptr);
}

// A Ctrl-C typed in the shell may reach the door's process group too; it is the
// sysop's, not a request to end the call. Setting SIGINT to ignored discards it.
void DiscardPendingInterrupt() {
  struct sigaction ignore {};
  struct sigaction old {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGINT, &ignore, &old);
  ::sigaction(SIGINT, &old, nullptr);
}

void RunShell(DoorContext& d) {
  std::string shell = platform::EnvOrEmpty(d.Io.Env, "SHELL");
  if (shell.empty()) shell = "/bin/sh";
  platform::Console& console = d.Io.Console;
  platform::SuspendConsole(console);
  struct sigaction ignore {};
  struct sigaction old_quit {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGQUIT, &ignore, &old_quit);
  const pid_t child = ::fork();
  if (child == 0) ExecShell(console, shell.c_str());
  if (child > 0) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ::sigaction(SIGQUIT, &old_quit, nullptr);
  TakeTerminalBack(console.InFd);
  DiscardPendingInterrupt();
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
  platform::ScreenModel& model = d.Io.Console.Model;
  platform::SetWindow(model, 1, platform::kScreenRows);
  platform::SetAttribute(model, 0x07);
  platform::ClearModel(model);
  platform::RefreshConsole(d.Io.Console);
  if (local_terminal) {
    monitor::FlushMonitor(d.Monitor, d.Io.Console);  // a monitor sees the shell start
    RunShell(d);
  } else {
    RunMonitorShell(d);
  }

  // 4: the shell's minutes are no keyboard idleness.
  platform::ClearModel(model);
  platform::SetWindow(model, 1, 23);
  platform::RefreshConsole(d.Io.Console);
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
