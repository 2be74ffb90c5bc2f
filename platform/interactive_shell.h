// The sysop's interactive shell on a terminal: $SHELL (else /bin/sh) started with -i as
// this process's user, with the terminal as its standard streams and no other
// descriptor of this process, and waited for until it ends.
#pragma once
#include <signal.h>
#include <unistd.h>

#include "platform/environment.h"

namespace platform {

struct ShellTerminal {
  int In = STDIN_FILENO;
  int Out = STDOUT_FILENO;
  int Err = STDERR_FILENO;
};

// While the shell runs, Ctrl-C and Ctrl-\ are its own: SIGINT and SIGQUIT are ignored
// here, and one that is still pending afterwards is discarded. A job-control shell that
// ended without handing the terminal back leaves this process in the background: the
// terminal's foreground is taken back. The shell starts with child_mask as its signal
// mask; when it cannot be started, the sysop reads so on the terminal. When stop_fd (the
// signals') becomes readable first, the shell and the job in the terminal's foreground
// are hung up as a terminal hang-up would (SIGHUP, then SIGKILL after half a second) and
// the wait ends.
void RunInteractiveShell(const Environment& env, const ShellTerminal& terminal,
                         const sigset_t& child_mask, int stop_fd = -1);

}  // namespace platform
