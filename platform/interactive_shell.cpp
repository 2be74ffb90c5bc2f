#include "platform/interactive_shell.h"

#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>

#include <cerrno>
#include <string>

#include "platform/descriptor.h"

namespace platform {

namespace {

struct sigaction Action(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  return action;
}

// In the child: only calls that are safe between fork and exec.
[[noreturn]] void ExecShell(const ShellTerminal& terminal, const char* shell,
                            const sigset_t& child_mask, const std::string& cannot_start) {
  const struct sigaction by_default = Action(SIG_DFL);
  for (int signo : {SIGINT, SIGQUIT, SIGPIPE}) ::sigaction(signo, &by_default, nullptr);
  ::sigprocmask(SIG_SETMASK, &child_mask, nullptr);
  // A shell on any other standard stream might read the caller's link: none at all then.
  if (::dup2(terminal.In, STDIN_FILENO) < 0 || ::dup2(terminal.Out, STDOUT_FILENO) < 0 ||
      ::dup2(terminal.Err, STDERR_FILENO) < 0)
    ::_exit(126);
  // Neither the caller's link nor any other descriptor of this process goes to the shell.
  if (::close_range(3, ~0U, 0) != 0) {
    rlimit limit{};
    const int most = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536
                         ? static_cast<int>(limit.rlim_cur)
                         : 65536;
    for (int fd = 3; fd < most; ++fd) ::close(fd);
  }
  ::execl(shell, shell, "-i", static_cast<char*>(nullptr));
  [[maybe_unused]] const ssize_t ignored =
      ::write(STDERR_FILENO, cannot_start.data(), cannot_start.size());
  ::_exit(127);
}

void TakeTerminalBack(int fd) {
  if (fd < 0 || !::isatty(fd) || ::tcgetsid(fd) != ::getsid(0)) return;
  if (::tcgetpgrp(fd) == ::getpgrp()) return;
  const struct sigaction ignore = Action(SIG_IGN);
  struct sigaction old {};
  ::sigaction(SIGTTOU, &ignore, &old);
  ::tcsetpgrp(fd, ::getpgrp());
  ::sigaction(SIGTTOU, &old, nullptr);
}

// What a terminal hang-up does: SIGHUP (and SIGCONT, for a stopped job) to the shell and
// to the job in the terminal's foreground; this process's own group is spared.
void HangUpShell(pid_t child, int terminal_fd, int signo) {
  const pid_t ours = ::getpgrp();
  for (const pid_t group : {::getpgid(child), ::tcgetpgrp(terminal_fd)}) {
    if (group <= 0 || group == ours) continue;
    ::kill(-group, signo);
    ::kill(-group, SIGCONT);
  }
  ::kill(child, signo);
  ::kill(child, SIGCONT);
}

// Waits for the shell to end, or for stop_fd: then it is hung up and, when it is still
// there after kHangUpGraceMs, killed.
void WaitForShell(pid_t child, int terminal_fd, int stop_fd) {
  constexpr int kHangUpGraceMs = 500;
  // A descriptor that turns readable when the shell ends (the system call: glibc 2.36's
  // header declares it without C linkage).
  OwnedFd exited(stop_fd >= 0 ? static_cast<int>(::syscall(SYS_pidfd_open, child, 0)) : -1);
  if (exited.IsOpen()) {
    pollfd p[2] = {{exited.Get(), POLLIN, 0}, {stop_fd, POLLIN, 0}};
    while (::poll(p, 2, -1) < 0 && errno == EINTR) {
    }
    if ((p[0].revents & POLLIN) == 0) {
      HangUpShell(child, terminal_fd, SIGHUP);
      pollfd gone{exited.Get(), POLLIN, 0};
      if (::poll(&gone, 1, kHangUpGraceMs) <= 0) HangUpShell(child, terminal_fd, SIGKILL);
    }
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

void RunInteractiveShell(const Environment& env, const ShellTerminal& terminal,
                         const sigset_t& child_mask, int stop_fd) {
  std::string shell = EnvOrEmpty(env, "SHELL");
  if (shell.empty()) shell = "/bin/sh";
  const std::string cannot_start = "Cannot start " + shell + "\r\n";
  const struct sigaction ignore = Action(SIG_IGN);
  struct sigaction old_int {
  }, old_quit{};
  ::sigaction(SIGINT, &ignore, &old_int);
  ::sigaction(SIGQUIT, &ignore, &old_quit);
  const pid_t child = ::fork();
  if (child == 0) ExecShell(terminal, shell.c_str(), child_mask, cannot_start);
  if (child > 0) {
    WaitForShell(child, terminal.In, stop_fd);
  } else {
    [[maybe_unused]] const ssize_t ignored =
        ::write(terminal.Err, cannot_start.data(), cannot_start.size());
  }
  TakeTerminalBack(terminal.In);
  // A Ctrl-C typed in the shell may have reached this process's group too, where it is
  // blocked and pending: it is the sysop's, not a request to end anything. Setting it
  // to ignored discards it.
  ::sigaction(SIGINT, &ignore, nullptr);
  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGQUIT, &old_quit, nullptr);
}

}  // namespace platform
