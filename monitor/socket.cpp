// The monitor socket of a node: its path, creating it (mode 0600, a dead door's file
// replaced, a live door's left alone), and removing it at the end; the facts and
// refusals a connection is told.
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "monitor/monitor.h"
#include "monitor/peer.h"
#include "platform/numbers.h"

namespace monitor {

namespace {

bool FillAddress(const std::string& path, sockaddr_un& address) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

enum class Holder { Nobody, LiveDoor, DeadDoor, NotASocket };

// Who holds the socket file: a door that still accepts, one that died (connect is
// refused), or a file that is no socket at all (never removed).
Holder WhoHolds(const std::string& path, const sockaddr_un& address) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return Holder::Nobody;
  if (!S_ISSOCK(st.st_mode)) return Holder::NotASocket;
  const platform::OwnedFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!probe.IsOpen()) return Holder::LiveDoor;  // cannot tell: leave it alone
  const int result =
      ::connect(probe.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  const int error = errno;
  if (result == 0 || error == EAGAIN || error == EINPROGRESS) return Holder::LiveDoor;
  if (error == ECONNREFUSED) return Holder::DeadDoor;
  if (error == ENOENT) return Holder::Nobody;
  return Holder::LiveDoor;
}

int BindPrivate(int fd, const sockaddr_un& address) {
  const mode_t old_mask = ::umask(0177);  // the file is born 0600: no moment of 0777
  const int result = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  const int error = errno;
  ::umask(old_mask);
  errno = error;
  return result;
}

// The call goes on without a monitor; the door tells the sysop why (KARVEL.ERR keeps
// trap lines only).
void NoMonitor(MonitorState& m, int16_t node, const platform::Clock& /*clock*/,
               const std::string& why) {
  m.Note = "no monitor on node " + std::to_string(node) + ": " + why;
}

std::string Printable(std::string_view text) {
  std::string out(text);
  for (char& ch : out)
    if (ch == '\t' || ch == '\r' || ch == '\n') ch = ' ';
  return out;
}

int32_t ClampedInt(const std::string& text) {
  return static_cast<int32_t>(std::clamp<int64_t>(platform::ReadInt64(text), INT32_MIN, INT32_MAX));
}

// At the end of the door only: what waits for the monitor gets a moment to go out, so
// that it sees the last screen and the end. Bounded; a stuck monitor does not hold the end.
void FlushBeforeEnd(MonitorState& m, platform::Console& console) {
  constexpr int kEndFlushMs = 300;
  const int64_t deadline = platform::MonotonicMs(platform::Clock{}) + kEndFlushMs;
  for (;;) {
    SendWaiting(m, console);
    const AttachedMonitor& peer = m.Peer;
    if (peer.Broken || peer.Outbox.empty()) return;
    const int64_t left = deadline - platform::MonotonicMs(platform::Clock{});
    if (left <= 0) return;
    pollfd p{peer.Fd.Get(), POLLOUT, 0};
    ::poll(&p, 1, static_cast<int>(left));
  }
}

}  // namespace

std::string MonitorSocketPath(const platform::Environment& env, int16_t node) {
  const std::string number = std::to_string(node);
  const auto named = platform::GetEnv(env, "KARVEL_MONITOR");
  if (!named || named->empty()) return "melodarc-node" + number + ".sock";
  std::string path;
  for (size_t i = 0; i < named->size(); ++i) {
    if ((*named)[i] == '%' && i + 1 < named->size() && (*named)[i + 1] == 'N') {
      path += number;
      ++i;
    } else {
      path += (*named)[i];
    }
  }
  return path;
}

std::string FactsText(const NodeFacts& facts) {
  return std::to_string(facts.Node) + "\t" + Printable(facts.CallerName) + "\t" +
         std::to_string(facts.MinutesLeft);
}

std::optional<NodeFacts> ParseFacts(std::string_view text) {
  const size_t first = text.find('\t');
  if (first == std::string_view::npos) return std::nullopt;
  const size_t second = text.find('\t', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const std::string node = std::string(text.substr(0, first));
  const std::string minutes = std::string(text.substr(second + 1));
  if (node.empty() || node.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  if (minutes.empty() || minutes.find_first_not_of("-0123456789") != std::string::npos)
    return std::nullopt;
  NodeFacts facts;
  facts.Node = ClampedInt(node);
  facts.CallerName = std::string(text.substr(first + 1, second - first - 1));
  facts.MinutesLeft = ClampedInt(minutes);
  return facts;
}

std::string BusyText(int32_t node) {
  return "Node " + std::to_string(node) + " already has a monitor attached.";
}

std::string WrongUserText(int32_t node) {
  return "Node " + std::to_string(node) + " belongs to another user: monitor refused.";
}

void OpenMonitor(MonitorState& m, const platform::Environment& env, int16_t node,
                 const platform::Clock& clock) {
  if (m.ListenFd.IsOpen()) return;
  const std::string path = MonitorSocketPath(env, node);
  sockaddr_un address{};
  if (!FillAddress(path, address))
    return NoMonitor(m, node, clock, "socket path too long: " + path);
  platform::OwnedFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd.IsOpen())
    return NoMonitor(m, node, clock, std::string("no socket: ") + std::strerror(errno));
  int bound = BindPrivate(fd.Get(), address);
  if (bound != 0 && errno == EADDRINUSE) {
    switch (WhoHolds(path, address)) {
      case Holder::DeadDoor:
      case Holder::Nobody:
        ::unlink(path.c_str());
        bound = BindPrivate(fd.Get(), address);
        break;
      case Holder::LiveDoor:
        return NoMonitor(m, node, clock, path + " is in use by a running door");
      case Holder::NotASocket:
        return NoMonitor(m, node, clock, path + " exists and is no socket");
    }
  }
  if (bound != 0) return NoMonitor(m, node, clock, path + ": " + std::strerror(errno));
  ::chmod(path.c_str(), 0600);  // also where the umask did not apply
  struct stat st {};
  ::lstat(path.c_str(), &st);
  platform::OwnedFd poll_fd(::epoll_create1(EPOLL_CLOEXEC));
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = fd.Get();
  if (::listen(fd.Get(), 8) != 0 || !poll_fd.IsOpen() ||
      ::epoll_ctl(poll_fd.Get(), EPOLL_CTL_ADD, fd.Get(), &event) != 0) {
    const std::string why = path + ": " + std::strerror(errno);
    ::unlink(path.c_str());
    return NoMonitor(m, node, clock, why);
  }
  m.SocketPath = path;
  m.ListenFd = std::move(fd);
  m.PollFd = std::move(poll_fd);
  m.SocketDevice = st.st_dev;
  m.SocketInode = st.st_ino;
}

void CloseMonitor(MonitorState& m, platform::Console& console, int32_t node) {
  if (MonitorAttached(m)) {
    m.Peer.Paused = false;
    SendFrame(m, console, FrameType::Ended,
              "The door on node " + std::to_string(node) + " has ended.");
    FlushBeforeEnd(m, console);
    DropPeer(m, console);
  }
  for (PendingMonitor& pending : m.Pending) pending = PendingMonitor{};
  m.PollFd.Reset();
  m.ListenFd.Reset();
  // Only the file this run made: a later door on the node may have replaced it.
  struct stat st {};
  if (!m.SocketPath.empty() && ::lstat(m.SocketPath.c_str(), &st) == 0 &&
      st.st_dev == m.SocketDevice && st.st_ino == m.SocketInode)
    ::unlink(m.SocketPath.c_str());
  const std::string note = m.Note;
  m = MonitorState{};
  m.Note = note;
}

}  // namespace monitor
