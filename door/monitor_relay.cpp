// RunMonitor: the monitor's terminal in raw mode on the alternate screen, the node's
// screen frames written to it, its keys sent as they come, the shell run here when the
// door asks, and the listing of the nodes that listen.
#include <dirent.h>
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "door/monitor_client.h"
#include "platform/monitor_wire.h"

namespace door {

namespace {

using platform::MonitorFrame;

// Mode 1049 keeps the sysop's own screen aside and brings it back on leaving. The leave text also
// resets the colours and shows the cursor, since the door's frames may have left either changed.
constexpr std::string_view kEnterAltScreen = "\x1b[?1049h\x1b[0m\x1b[2J";
constexpr std::string_view kLeaveAltScreen = "\x1b[0m\x1b[?25h\x1b[?1049l";
constexpr int kAnswerMs = 2000;

// Returns once everything is written or an error other than EINTR and EAGAIN occurs. The rest is
// then dropped and the caller is not told.
void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n > 0) {
      text.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      // A descriptor in non-blocking mode refuses bytes while the terminal is behind. Waiting for
      // room here keeps the loop from spinning.
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 100);
    } else {
      return;
    }
  }
}

void Say(std::string_view text) { WriteAll(STDERR_FILENO, std::string(text) + "\n"); }

void SendFrame(int fd, MonitorFrame type, std::string_view payload) {
  const std::string frame = platform::EncodeFrame(type, payload);
  std::string_view rest = frame;
  while (!rest.empty()) {
    // MSG_NOSIGNAL turns a write to a closed socket into an error return. SIGPIPE would end the
    // process with the terminal still in raw mode.
    const ssize_t n = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (n > 0) {
      rest.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // the door is gone: the read side says so
    }
  }
}

// Connects to path; on failure the sysop is told why and -1 comes back.
int Connect(const std::string& path, bool quiet) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The comparison is >= because the copy below takes the terminating zero along: with a 108-byte
  // sun_path, 107 characters still fit.
  if (path.size() >= sizeof address.sun_path) {
    if (!quiet) Say("Socket path too long: " + path);
    return -1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    // Only a door of this user (or root) may draw on this terminal or ask for a shell.
    ucred door{};
    socklen_t size = sizeof door;
    // The user id comes from the kernel, not from anything the peer sends. A failed query counts
    // as a refusal, and no frame has been sent by then.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &door, &size) == 0 &&
        TrustedDoor(door.uid, ::getuid()))
      return fd;
    ::close(fd);
    if (!quiet) Say("Refused: " + path + " is held by another user's program.");
    return -1;
  }
  // Kept before close, which may overwrite errno; the messages below depend on it.
  const int error = errno;
  ::close(fd);
  if (quiet) return -1;
  if (error == ENOENT)
    Say("No door is listening at " + path + ".");
  else if (error == ECONNREFUSED)
    Say("No door is running at " + path + " (the socket file is left from a door that died).");
  else if (error == EACCES || error == EPERM)
    Say("Permission denied: " + path + " belongs to another user.");
  else
    Say("Cannot connect to " + path + ": " + std::strerror(error));
  return -1;
}

// The next frame from fd within ms, or nothing (the door is gone or silent).
std::optional<platform::Frame> AwaitFrame(int fd, platform::FrameReader& in, int ms) {
  for (;;) {
    // Asked before polling, because bytes already read can hold a whole frame. What follows the
    // returned frame stays in the reader for the next call.
    if (auto frame = platform::TakeFrame(in)) return frame;
    pollfd p{fd, POLLIN, 0};
    // The timeout starts afresh with each poll, so ms limits the silence between chunks and not
    // the whole wait.
    const int ready = ::poll(&p, 1, ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char buffer[65536];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return std::nullopt;
    platform::FeedFrames(in, std::string_view(buffer, static_cast<size_t>(n)));
  }
}

platform::TerminalSize SizeOf(int fd) {
  winsize ws{};
  // A terminal can report 0 rows or columns when no size was set; that counts as unknown and gives
  // the default TerminalSize.
  if (::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    return {ws.ws_row, ws.ws_col};
  return {};
}

// Works on a copy, so the caller's saved mode stays intact for the way back. In raw mode Ctrl-C is
// an ordinary byte that goes to the door instead of a signal that ends the monitor.
termios RawMode(termios t) {
  ::cfmakeraw(&t);
  // A read returns as soon as one byte is there, with no timer, so single keys go out at once.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

struct Terminal {
  termios Saved{};
  // The signal mask from before Attach blocked its signals; the shell's child process and the end
  // of Attach both put it back.
  sigset_t OldMask{};
  int SignalFd = -1;
};

// Needs Saved filled in first. TCSAFLUSH discards keys typed but not yet read, so they do not
// reach the call.
void EnterRelay(Terminal& t) {
  const termios raw = RawMode(t.Saved);
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
  WriteAll(STDOUT_FILENO, kEnterAltScreen);
}

void LeaveRelay(Terminal& t) {
  WriteAll(STDOUT_FILENO, kLeaveAltScreen);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &t.Saved);
}

// The door's F5: this terminal in its normal mode runs the sysop's shell, as this user.
void RunShellHere(Terminal& t, const platform::Environment& env, int32_t node) {
  LeaveRelay(t);
  std::string shell = platform::EnvOrEmpty(env, "SHELL");
  if (shell.empty()) shell = "/bin/sh";
  Say("Sysop shell for node " + std::to_string(node) +
      ": the caller waits. Leave the shell to go back to the call.");
  struct sigaction ignore {
  }, old_int{}, old_quit{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGINT, &ignore, &old_int);
  ::sigaction(SIGQUIT, &ignore, &old_quit);
  // Ignored and blocked signals survive exec, so the child resets both before starting the shell.
  // If fork fails, both branches are skipped and the relay simply resumes.
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGQUIT, SIG_DFL);
    ::sigprocmask(SIG_SETMASK, &t.OldMask, nullptr);
    ::execl(shell.c_str(), shell.c_str(), "-i", static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit then leaves without running the exit handlers or
    // flushing the stdio buffers copied from the parent.
    const std::string failed = "Cannot start " + shell + "\n";
    [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, failed.data(), failed.size());
    ::_exit(127);
  }
  if (child > 0) {
    int status = 0;
    // Nothing is read from the door meanwhile, and a SIGHUP or SIGTERM stays pending until Relay
    // polls again.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  // A job-control shell that ended without handing the terminal back.
  if (::tcgetpgrp(STDIN_FILENO) != ::getpgrp()) {
    // Taking the terminal back from a background group raises SIGTTOU, which would stop this
    // process unless it is ignored for the call.
    struct sigaction old_ttou {};
    ::sigaction(SIGTTOU, &ignore, &old_ttou);
    ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
    ::sigaction(SIGTTOU, &old_ttou, nullptr);
  }
  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGQUIT, &old_quit, nullptr);
  ::tcgetattr(STDIN_FILENO, &t.Saved);  // the shell may have changed the normal mode
  // Must follow the fresh read of Saved, from which the raw mode is built. The screen starts out
  // cleared; only Screen frames fill it again.
  EnterRelay(t);
}

// Decides the exit code in Attach: Detached and DoorEnded give 0, Refused and Lost give 1.
enum class Ending { Detached, DoorEnded, Refused, Lost };

struct Outcome {
  Ending How = Ending::Lost;
  std::string Message;
};

Outcome Relay(int sock, Terminal& t, const platform::Environment& env, int32_t node,
              platform::FrameReader& in) {
  for (;;) {
    // Emptied before every poll: Attach may hand over a reader that already holds frames behind
    // the Facts, and poll reports only bytes still in the socket.
    while (auto frame = platform::TakeFrame(in)) {
      switch (frame->Type) {
        case MonitorFrame::Screen:
          WriteAll(STDOUT_FILENO, frame->Payload);
          break;
        case MonitorFrame::RunShell:
          RunShellHere(t, env, node);
          // Sent however the shell ended, even when it could not start, because the door holds the
          // caller until it hears this.
          SendFrame(sock, MonitorFrame::ShellDone, {});
          break;
        case MonitorFrame::Ended:
          return {Ending::DoorEnded, frame->Payload};
        case MonitorFrame::Refused:
          return {Ending::Refused, frame->Payload};
        default:
          break;
      }
    }
    if (in.Broken)
      return {Ending::Lost, "The monitor stream of node " + std::to_string(node) + " is garbled."};
    // poll skips a negative descriptor, so if signalfd failed the relay still runs, only without
    // resize and termination events.
    pollfd fds[3] = {{STDIN_FILENO, POLLIN, 0}, {sock, POLLIN, 0}, {t.SignalFd, POLLIN, 0}};
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      return {Ending::Lost, std::string("poll: ") + std::strerror(errno)};
    }
    if (fds[1].revents) {
      char buffer[65536];
      // Data queued before a close is still delivered first, so a final Ended frame is taken at
      // the top of the loop before the close can be reported as Lost.
      const ssize_t n = ::recv(sock, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0) {
        platform::FeedFrames(in, std::string_view(buffer, static_cast<size_t>(n)));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        return {Ending::Lost,
                "The door of node " + std::to_string(node) +
                    " closed the monitor connection (it could not keep up, or it ended)."};
      }
    }
    if (fds[0].revents) {
      char buffer[4096];
      const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (n <= 0 && errno != EINTR && errno != EAGAIN) return {Ending::Detached, {}};
      if (n > 0) {
        const TypedKeys typed = SplitAtDetach(std::string_view(buffer, static_cast<size_t>(n)));
        // Keys split off ahead of the detach are sent before the relay ends.
        if (!typed.Keys.empty()) SendFrame(sock, MonitorFrame::Keys, typed.Keys);
        if (typed.Detach) return {Ending::Detached, {}};
      }
    }
    if (fds[2].revents) {
      signalfd_siginfo info{};
      if (::read(t.SignalFd, &info, sizeof info) == sizeof info) {
        // Pending SIGWINCHs merge into one, which loses nothing: the size is read now, so the
        // latest one is sent.
        if (info.ssi_signo == SIGWINCH)
          SendFrame(sock, MonitorFrame::Resize, platform::SizeText(SizeOf(STDOUT_FILENO)));
        else
          return {Ending::Detached, {}};  // SIGHUP, SIGTERM: this terminal is going away
      }
    }
  }
}

// The handshake runs in the terminal's normal mode, so a refusal or a silent door prints a plain
// line and leaves nothing to restore.
int Attach(const std::string& path, const platform::Environment& env) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    Say("melodarc monitor needs a terminal on its standard input and output.");
    return 1;
  }
  const int sock = Connect(path, false);
  if (sock < 0) return 1;
  SendFrame(sock, MonitorFrame::Attach, platform::SizeText(SizeOf(STDOUT_FILENO)));
  platform::FrameReader in;
  in.MaxPayload = platform::kDoorFrameMax;
  const std::optional<platform::Frame> first = AwaitFrame(sock, in, kAnswerMs);
  if (!first || first->Type != MonitorFrame::Facts) {
    ::close(sock);
    Say(first && first->Type == MonitorFrame::Refused ? first->Payload
                                                      : "The door at " + path + " did not answer.");
    return 1;
  }
  // Facts that cannot be parsed do not stop the attach; the messages then name node 0.
  const int32_t node = ParseFacts(first->Payload).value_or(NodeFacts{}).Node;

  Terminal t;
  ::tcgetattr(STDIN_FILENO, &t.Saved);
  // Blocked so that they arrive through SignalFd. By default SIGHUP or SIGTERM would end the
  // process before LeaveRelay could restore the terminal.
  sigset_t watched;
  sigemptyset(&watched);
  for (int signo : {SIGWINCH, SIGHUP, SIGTERM}) sigaddset(&watched, signo);
  ::sigprocmask(SIG_BLOCK, &watched, &t.OldMask);
  t.SignalFd = ::signalfd(-1, &watched, SFD_CLOEXEC | SFD_NONBLOCK);
  EnterRelay(t);
  const Outcome outcome = Relay(sock, t, env, node, in);
  // Comes before the closing messages, which would otherwise vanish with the alternate screen.
  LeaveRelay(t);
  ::close(sock);
  if (t.SignalFd >= 0) ::close(t.SignalFd);
  ::sigprocmask(SIG_SETMASK, &t.OldMask, nullptr);
  switch (outcome.How) {
    case Ending::Detached:
      Say("Detached from node " + std::to_string(node) + "; the call goes on.");
      return 0;
    case Ending::DoorEnded:
      Say(outcome.Message);
      return 0;
    case Ending::Refused:
    case Ending::Lost:
      Say(outcome.Message);
      return 1;
  }
  return 1;
}

int List(const platform::Environment& env) {
  const SocketPattern pattern = MonitorSocketPattern(env);
  // The map lists the nodes in ascending order whatever order readdir gives; of two names for one
  // node the first found stays.
  std::map<int, std::string> found;
  if (DIR* dir = ::opendir(pattern.Directory.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::optional<int> node = NodeOfSocketName(entry->d_name, pattern);
      if (!node) continue;
      const std::string path =
          pattern.Directory == "." ? entry->d_name : pattern.Directory + "/" + entry->d_name;
      found.emplace(*node, path);
    }
    ::closedir(dir);
  }
  if (found.empty()) {
    Say("No node is listening in " + pattern.Directory + ".");
    return 1;
  }
  WriteAll(STDOUT_FILENO, "Node  Caller                          Time\n");
  for (const auto& [node, path] : found) {
    const int sock = Connect(path, true);
    // Stays empty when the connection fails, the answer is late or of another type, or its text
    // cannot be parsed. The row then says "no answer", and the listing still returns 0.
    std::optional<NodeFacts> facts;
    if (sock >= 0) {
      SendFrame(sock, MonitorFrame::Query, {});
      platform::FrameReader in;
      in.MaxPayload = platform::kDoorFrameMax;
      const auto answer = AwaitFrame(sock, in, kAnswerMs);
      if (answer && answer->Type == MonitorFrame::Facts) facts = ParseFacts(answer->Payload);
      ::close(sock);
    }
    char number[16];
    // Six characters wide like the "Node  " heading: node 7 gives three blanks, the 7 and two
    // blanks.
    std::snprintf(number, sizeof number, "%4d  ", node);
    WriteAll(STDOUT_FILENO,
             (facts ? ListingLine(*facts) : std::string(number) + "(no answer: " + path + ")") +
                 "\n");
  }
  return 0;
}

}  // namespace

// The result is 2 for wrong usage, 1 when nothing could be listed or attached or the monitor was
// refused or lost, otherwise 0.
int RunMonitor(const std::vector<std::string>& arguments, const platform::Environment& env) {
  if (arguments.size() > 1) {
    Say("Usage: melodarc monitor [NODE | SOCKET]");
    return 2;
  }
  if (arguments.empty()) return List(env);
  return Attach(MonitorTargetPath(arguments[0], env), env);
}

}  // namespace door
