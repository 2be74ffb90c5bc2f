// RunMonitor: the monitor's terminal in raw mode on the alternate screen, drawn from its
// own copy of the node's console (every byte composed here, none of the door's), its keys
// sent as they come, the shell run here when the door asks, and the listing of the nodes
// that listen.
#include "monitor/relay.h"

#include <dirent.h>
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "monitor/client.h"
#include "monitor/wire.h"
#include "platform/clock.h"
#include "platform/console/mirror.h"
#include "platform/console/raw_terminal.h"
#include "platform/descriptor.h"
#include "platform/interactive_shell.h"
#include "platform/numbers.h"

namespace monitor {

namespace {

constexpr std::string_view kEnterAltScreen = "\x1b[?1049h\x1b[0m\x1b[2J";
constexpr std::string_view kLeaveAltScreen = "\x1b[0m\x1b[?25h\x1b[?1049l";
constexpr int kAnswerMs = 2000;

// Bytes to this process's own terminal or output. One that takes nothing more is gone,
// and its input says so (end of file, hang-up) or the command is over anyway.
void Show(int fd, std::string_view bytes) { static_cast<void>(platform::WriteAll(fd, bytes)); }

void Say(std::string_view text) { Show(STDERR_FILENO, std::string(text) + "\n"); }

void SendFrame(int fd, FrameType type, std::string_view payload) {
  // A door that is gone (SIGPIPE is ignored: EPIPE) shows on the read side.
  static_cast<void>(platform::WriteAll(fd, EncodeFrame(type, payload)));
}

SocketOwners OwnersOf(const std::string& path, uint32_t door_uid) {
  SocketOwners owners;
  owners.DoorUid = door_uid;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) owners.SocketOwner = st.st_uid;
  if (::stat(DirectoryOf(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    owners.DirectoryOwner = st.st_uid;
  return owners;
}

// Connects to path; on failure the sysop is told why and nothing comes back.
platform::OwnedFd Connect(const std::string& path, bool quiet) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    if (!quiet) Say("Socket path too long: " + ShownPath(path));
    return {};
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  platform::OwnedFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.IsOpen()) return {};
  if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    // Only a trusted door may draw on this terminal or ask it for a shell. The owners are
    // read after the connection is made: the peer's credentials are fixed by then.
    ucred door{};
    socklen_t size = sizeof door;
    if (::getsockopt(fd.Get(), SOL_SOCKET, SO_PEERCRED, &door, &size) != 0) {
      if (!quiet) Say("Refused: who serves " + ShownPath(path) + " cannot be told.");
      return {};
    }
    const uint32_t own_uid = ::geteuid();
    if (TrustedDoor(OwnersOf(path, door.uid), own_uid)) return fd;
    if (quiet) return {};
    if (own_uid != 0)
      Say("Refused: " + ShownPath(path) + " is held by another user's program.");
    else
      Say("Refused: " + ShownPath(path) + " is served by user " + std::to_string(door.uid) +
          ", who does not own both the socket file and its directory.");
    return {};
  }
  const int error = errno;
  if (quiet) return {};
  if (error == ENOENT)
    Say("No door is listening at " + ShownPath(path) + ".");
  else if (error == ECONNREFUSED)
    Say("No door is running at " + ShownPath(path) +
        " (the socket file is left from a door that died).");
  else if (error == EACCES || error == EPERM)
    Say("Permission denied: " + ShownPath(path) + " belongs to another user.");
  else
    Say("Cannot connect to " + ShownPath(path) + ": " + std::strerror(error));
  return {};
}

// The next frame from fd within ms, or nothing (the door is gone or silent).
std::optional<Frame> AwaitFrame(int fd, FrameReader& in, int ms) {
  for (;;) {
    if (auto frame = TakeFrame(in)) return frame;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char buffer[65536];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return std::nullopt;
    FeedFrames(in, std::string_view(buffer, static_cast<size_t>(n)));
  }
}

// This terminal's size; 25 x 80 when it cannot be told.
void QuerySize(RelayTerminal& t) {
  winsize ws{};
  const bool known = ::ioctl(t.Out, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0;
  t.Shown.Rows = known ? ws.ws_row : platform::kScreenRows;
  t.Shown.Cols = known ? ws.ws_col : platform::kScreenCols;
}

// Brings this terminal up to date with the node's console, in one write. A clearing
// prefix draws everything after it.
void Draw(RelayTerminal& t, std::string_view clearing_prefix = {}) {
  std::string out =
      platform::UpdateMirror(t.Shown, ComposeView(t.Node, t.NodeNumber), clearing_prefix);
  out += StateRowUpdate(t.Node, t.Shown, t.StateShown, !clearing_prefix.empty());
  if (t.Node.Bells > 0) out += '\a';
  t.Node.Bells = 0;
  if (!out.empty()) Show(t.Out, out);
}

void EnterRelay(RelayTerminal& t) {
  const termios raw = platform::RawTerminalMode(t.Saved, 1);
  ::tcsetattr(t.In, TCSAFLUSH, &raw);
  QuerySize(t);
  Draw(t, kEnterAltScreen);
}

void LeaveRelay(RelayTerminal& t) {
  Show(t.Out, kLeaveAltScreen);
  ::tcsetattr(t.In, TCSANOW, &t.Saved);
}

// The door's F5: this terminal in its normal mode runs the sysop's shell, as this user.
void RunShellHere(RelayTerminal& t, const platform::Environment& env) {
  LeaveRelay(t);
  Say("Sysop shell for node " + std::to_string(t.NodeNumber) +
      ": the caller waits. Leave the shell to go back to the call.");
  platform::RunInteractiveShell(env, {}, t.OldMask);
  ::tcgetattr(t.In, &t.Saved);  // the shell may have changed the normal mode
  EnterRelay(t);
}

}  // namespace

std::optional<RelayOutcome> RelayPass(int sock, RelayTerminal& t, const platform::Environment& env,
                                      FrameReader& in) {
  const std::string node = std::to_string(t.NodeNumber);
  const RelayOutcome garbled{RelayEnding::Lost,
                             "The monitor stream of node " + node + " is garbled."};
  bool changed = false;
  while (auto frame = TakeFrame(in)) {
    switch (frame->Type) {
      case FrameType::Cells:
      case FrameType::Cursor:
      case FrameType::Display:
      case FrameType::Bell:
      case FrameType::Waiting:
        if (!ApplyScreenFrame(t.Node, *frame)) return garbled;
        changed = true;
        break;
      case FrameType::RunShell:
        // Unasked, the door is told the shell is over at once: its call goes on.
        if (TakeShellRequest(t.Shell)) RunShellHere(t, env);
        SendFrame(sock, FrameType::ShellDone, {});
        break;
      case FrameType::Ended:
        return RelayOutcome{RelayEnding::DoorEnded, ShownText(frame->Payload)};
      case FrameType::Refused:
        return RelayOutcome{RelayEnding::Refused, ShownText(frame->Payload)};
      default:
        break;  // nothing else is the door's to send
    }
  }
  if (changed) Draw(t);
  if (in.Broken) return garbled;
  pollfd fds[3] = {{t.In, POLLIN, 0}, {sock, POLLIN, 0}, {t.SignalFd.Get(), POLLIN, 0}};
  if (::poll(fds, 3, -1) < 0) {
    if (errno == EINTR) return std::nullopt;
    return RelayOutcome{RelayEnding::Lost, std::string("poll: ") + std::strerror(errno)};
  }
  // errno is read only after a call that failed: a read that gave 0 (the end of the
  // stream) leaves it as an earlier call set it.
  if (fds[1].revents) {
    char buffer[65536];
    const ssize_t n = ::recv(sock, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      FeedFrames(in, std::string_view(buffer, static_cast<size_t>(n)));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      return RelayOutcome{RelayEnding::Lost,
                          "The door of node " + node +
                              " closed the monitor connection (it could not keep up, or it "
                              "ended)."};
    }
  }
  if (fds[0].revents) {
    char buffer[4096];
    const ssize_t n = ::read(t.In, buffer, sizeof buffer);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
      return RelayOutcome{RelayEnding::Detached, {}};
    if (n > 0) {
      const TypedKeys typed = SplitAtDetach(std::string_view(buffer, static_cast<size_t>(n)));
      if (!typed.Keys.empty()) {
        NoteKeysSent(t.Shell, typed.Keys, platform::MonotonicMs(platform::Clock{}));
        SendFrame(sock, FrameType::Keys, typed.Keys);
      }
      if (typed.Detach) return RelayOutcome{RelayEnding::Detached, {}};
    }
  }
  if (fds[2].revents) {
    signalfd_siginfo info{};
    if (::read(t.SignalFd.Get(), &info, sizeof info) == sizeof info) {
      if (info.ssi_signo == SIGWINCH) {
        QuerySize(t);
        Draw(t, platform::kClearTerminal);
      } else {
        return RelayOutcome{RelayEnding::Detached, {}};  // SIGHUP, SIGTERM: this terminal goes
      }
    }
  }
  return std::nullopt;
}

namespace {

int Attach(const std::string& path, const platform::Environment& env) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    Say("melodarc monitor needs a terminal on its standard input and output.");
    return 1;
  }
  platform::OwnedFd connection = Connect(path, false);
  if (!connection.IsOpen()) return 1;
  const int sock = connection.Get();
  SendFrame(sock, FrameType::Attach, {});
  FrameReader in;
  in.MaxPayload = kDoorFrameMax;
  const std::optional<Frame> first = AwaitFrame(sock, in, kAnswerMs);
  if (!first || first->Type != FrameType::Facts) {
    Say(first && first->Type == FrameType::Refused
            ? ShownText(first->Payload)
            : "The door at " + ShownPath(path) + " did not answer.");
    return 1;
  }

  RelayTerminal t;
  t.NodeNumber = ParseFacts(first->Payload).value_or(NodeFacts{}).Node;
  ::tcgetattr(t.In, &t.Saved);
  sigset_t watched;
  sigemptyset(&watched);
  for (int signo : {SIGWINCH, SIGHUP, SIGTERM}) sigaddset(&watched, signo);
  ::sigprocmask(SIG_BLOCK, &watched, &t.OldMask);
  t.SignalFd.Reset(::signalfd(-1, &watched, SFD_CLOEXEC | SFD_NONBLOCK));
  // Without the descriptor nobody would read them: this terminal's hang-up then ends the
  // monitor by its default action.
  if (!t.SignalFd.IsOpen()) ::sigprocmask(SIG_SETMASK, &t.OldMask, nullptr);
  EnterRelay(t);
  std::optional<RelayOutcome> end;
  while (!end) end = RelayPass(sock, t, env, in);
  const RelayOutcome& outcome = *end;
  LeaveRelay(t);
  connection.Reset();
  t.SignalFd.Reset();
  ::sigprocmask(SIG_SETMASK, &t.OldMask, nullptr);
  switch (outcome.How) {
    case RelayEnding::Detached:
      Say("Detached from node " + std::to_string(t.NodeNumber) + "; the call goes on.");
      return 0;
    case RelayEnding::DoorEnded:
      Say(outcome.Message);
      return 0;
    case RelayEnding::Refused:
    case RelayEnding::Lost:
      Say(outcome.Message);
      return 1;
  }
  return 1;
}

int List(const platform::Environment& env) {
  const SocketPattern pattern = MonitorSocketPattern(env);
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
    Say("No node is listening in " + ShownPath(pattern.Directory) + ".");
    return 1;
  }
  Show(STDOUT_FILENO, "Node  Caller                          Time\n");
  for (const auto& [node, path] : found) {
    const platform::OwnedFd sock = Connect(path, true);
    std::optional<NodeFacts> facts;
    if (sock.IsOpen()) {
      SendFrame(sock.Get(), FrameType::Query, {});
      FrameReader in;
      in.MaxPayload = kDoorFrameMax;
      const auto answer = AwaitFrame(sock.Get(), in, kAnswerMs);
      if (answer && answer->Type == FrameType::Facts) facts = ParseFacts(answer->Payload);
    }
    const std::string unanswered =
        platform::SpacePadded(node, 4) + "  (no answer: " + ShownPath(path) + ")";
    Show(STDOUT_FILENO, (facts ? ListingLine(*facts) : unanswered) + "\n");
  }
  return 0;
}

}  // namespace

int RunMonitor(const std::vector<std::string>& arguments, const platform::Environment& env) {
  // A door that has gone shows as a failed send and the end of its stream, not a death.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, nullptr);
  if (arguments.size() > 1) {
    Say("Usage: melodarc monitor [NODE | SOCKET]");
    return 2;
  }
  if (arguments.empty()) return List(env);
  return Attach(MonitorTargetPath(arguments[0], env), env);
}

}  // namespace monitor
