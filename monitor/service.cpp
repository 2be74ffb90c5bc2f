// ServiceMonitor and the monitor's shell: connections accepted and sorted (a query, an
// attach, a refusal), the monitor's keys fed to the local keyboard, its outbox sent,
// and a monitor that is gone or cannot keep up dropped. Nothing here waits.
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "monitor/monitor.h"
#include "monitor/peer.h"
#include "platform/console/keyboard.h"
#include "platform/wait.h"

namespace monitor {

namespace {

// A monitor whose outbox has not emptied for this long is not keeping up.
constexpr int64_t kStallMs = 3000;
// A connection that has not said what it wants within this long is closed.
constexpr int64_t kPendingMs = 5000;
// How long the listening socket is not watched after accept ran out of descriptors.
constexpr int64_t kListenPauseMs = 1000;
// The kernel's buffer for the monitor stays small, so that a monitor that stops
// reading is noticed after a screen or two rather than after hundreds of kilobytes.
constexpr int kMonitorSendBuffer = 8 * 1024;

void Watch(MonitorState& m, int fd, uint32_t events, int op) {
  epoll_event event{};
  event.events = events;
  event.data.fd = fd;
  ::epoll_ctl(m.PollFd.Get(), op, fd, &event);
}

void Forget(MonitorState& m, PendingMonitor& p) {
  ::epoll_ctl(m.PollFd.Get(), EPOLL_CTL_DEL, p.Fd.Get(), nullptr);
  p = PendingMonitor{};
}

// A frame on a connection that is about to be closed: its buffer is empty, one try.
void SendOnce(int fd, FrameType type, std::string_view payload) {
  const std::string frame = EncodeFrame(type, payload);
  [[maybe_unused]] ssize_t ignored =
      ::send(fd, frame.data(), frame.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

bool AllowedPeer(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
  return peer.uid == ::geteuid() || peer.uid == 0;
}

void Accept(MonitorState& m, int32_t node, int64_t now) {
  for (;;) {
    platform::OwnedFd fd(
        ::accept4(m.ListenFd.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!fd.IsOpen()) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNABORTED) {
        // Out of descriptors or memory: the connection stays queued and the socket
        // readable. Stop watching it for a while rather than wake on it without end.
        ::epoll_ctl(m.PollFd.Get(), EPOLL_CTL_DEL, m.ListenFd.Get(), nullptr);
        m.ListenPausedSinceMs = now;
      }
      return;
    }
    if (!AllowedPeer(fd.Get())) {
      SendOnce(fd.Get(), FrameType::Refused, WrongUserText(node));
      continue;
    }
    // A free slot, else the oldest waiting connection makes room.
    PendingMonitor* slot = &m.Pending[0];
    for (PendingMonitor& p : m.Pending) {
      if (!p.Fd.IsOpen()) {
        slot = &p;
        break;
      }
      if (p.SinceMs < slot->SinceMs) slot = &p;
    }
    if (slot->Fd.IsOpen()) Forget(m, *slot);
    Watch(m, fd.Get(), EPOLLIN, EPOLL_CTL_ADD);
    *slot = PendingMonitor{std::move(fd), now, {}};
  }
}

// Reads what waits on fd into reader. False when the peer is gone.
bool ReadInto(int fd, FrameReader& reader) {
  char buffer[4096];
  for (int reads = 0; reads < 16; ++reads) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      FeedFrames(reader, std::string_view(buffer, static_cast<size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return !reader.Broken;
    return false;  // end of file or an error
  }
  return !reader.Broken;
}

void BecomeMonitor(MonitorState& m, platform::Console& console, PendingMonitor& p,
                   const NodeFacts& facts) {
  m.Peer = AttachedMonitor{};
  m.Peer.Fd = std::move(p.Fd);
  m.Peer.In = std::move(p.In);
  p = PendingMonitor{};
  const int fd = m.Peer.Fd.Get();
  ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kMonitorSendBuffer, sizeof kMonitorSendBuffer);
  SendOnce(fd, FrameType::Facts, FactsText(facts));  // first, into an empty buffer
  platform::ShowRemote(console);                     // the whole console first
  FlushMonitor(m, console);
}

void ServicePending(MonitorState& m, platform::Console& console, PendingMonitor& p,
                    const NodeFacts& facts) {
  const bool open = ReadInto(p.Fd.Get(), p.In);
  const std::optional<Frame> frame = TakeFrame(p.In);
  if (frame && frame->Type == FrameType::Attach) {
    if (!MonitorAttached(m)) return BecomeMonitor(m, console, p, facts);
    SendOnce(p.Fd.Get(), FrameType::Refused, BusyText(facts.Node));
  } else if (frame && frame->Type == FrameType::Query) {
    SendOnce(p.Fd.Get(), FrameType::Facts, FactsText(facts));
  } else if (!frame && open) {
    return;  // not all of the first frame yet
  }
  Forget(m, p);
}

void ServicePeer(MonitorState& m, platform::Console& console, int64_t now) {
  AttachedMonitor& peer = m.Peer;
  const bool open = ReadInto(peer.Fd.Get(), peer.In);
  while (const std::optional<Frame> frame = TakeFrame(peer.In)) {
    switch (frame->Type) {
      case FrameType::Keys:
        platform::FeedKeyBytes(console.Keys, frame->Payload, now);
        m.KeyBytes += frame->Payload.size();
        break;
      case FrameType::ShellDone:
        peer.ShellDone = true;
        break;
      default:
        break;  // nothing else is the monitor's to send
    }
  }
  if (!open) MarkBroken(m, console);
}

}  // namespace

bool MonitorAttached(const MonitorState& m) { return m.Peer.Fd.IsOpen(); }

bool ServiceMonitor(MonitorState& m, platform::Console& console, const platform::Clock& clock,
                    const NodeFacts& facts) {
  if (!m.PollFd.IsOpen()) return false;
  const int64_t now = platform::MonotonicMs(clock);
  epoll_event events[8];
  if (m.ListenPausedSinceMs >= 0 && now - m.ListenPausedSinceMs >= kListenPauseMs) {
    Watch(m, m.ListenFd.Get(), EPOLLIN, EPOLL_CTL_ADD);
    m.ListenPausedSinceMs = -1;
  }
  const int ready = ::epoll_wait(m.PollFd.Get(), events, 8, 0);
  for (int i = 0; i < ready; ++i) {
    const int fd = events[i].data.fd;
    if (fd == m.ListenFd.Get()) {
      Accept(m, facts.Node, now);
    } else if (MonitorAttached(m) && fd == m.Peer.Fd.Get()) {
      if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) ServicePeer(m, console, now);
    } else {
      for (PendingMonitor& p : m.Pending)
        if (p.Fd.IsOpen() && p.Fd.Get() == fd) ServicePending(m, console, p, facts);
    }
  }
  for (PendingMonitor& p : m.Pending)
    if (p.Fd.IsOpen() && now - p.SinceMs > kPendingMs) Forget(m, p);
  if (!MonitorAttached(m)) return ready > 0;

  FlushMonitor(m, console);
  AttachedMonitor& peer = m.Peer;
  if (peer.Outbox.empty()) {
    peer.StalledSinceMs = -1;
  } else if (peer.StalledSinceMs < 0) {
    peer.StalledSinceMs = now;
  } else if (now - peer.StalledSinceMs > kStallMs) {
    MarkBroken(m, console);
  }
  if (peer.Broken) DropPeer(m, console);
  MonitorPollFd(m, console);
  return ready > 0;
}

int64_t MonitorDeadlineMs(const MonitorState& m) {
  if (!m.PollFd.IsOpen()) return -1;
  int64_t deadline = -1;
  const auto sooner = [&](int64_t at) {
    if (deadline < 0 || at < deadline) deadline = at;
  };
  if (m.ListenPausedSinceMs >= 0) sooner(m.ListenPausedSinceMs + kListenPauseMs);
  for (const PendingMonitor& p : m.Pending)
    if (p.Fd.IsOpen()) sooner(p.SinceMs + kPendingMs + 1);
  // An outbox that has not emptied is timed from the next ServiceMonitor on: at once.
  if (MonitorAttached(m) && !m.Peer.Outbox.empty())
    sooner(m.Peer.StalledSinceMs < 0 ? 0 : m.Peer.StalledSinceMs + kStallMs + 1);
  return deadline;
}

void TellWaiting(MonitorState& m, platform::Console& console, WaitState state) {
  state.Sleeps = ++m.InputSleeps;
  if (!MonitorAttached(m) || m.Peer.Broken || m.Peer.Paused) return;
  SendFrame(m, console, FrameType::Waiting, EncodeWaitState(state));  // the screen first
  MonitorPollFd(m, console);  // what the socket did not take wakes the wait when it can
}

int MonitorPollFd(MonitorState& m, platform::Console& console) {
  FlushMonitor(m, console);
  AttachedMonitor& peer = m.Peer;
  // Woken when the socket takes more, only while something waits for it.
  const bool waiting = peer.Fd.IsOpen() && !peer.Outbox.empty();
  if (peer.Fd.IsOpen() && waiting != peer.WantsWrite) {
    Watch(m, peer.Fd.Get(), waiting ? EPOLLIN | EPOLLOUT : EPOLLIN, EPOLL_CTL_MOD);
    peer.WantsWrite = waiting;
  }
  return m.PollFd.Get();
}

void RunMonitorShell(MonitorState& m, platform::Console& console, platform::Clock& clock,
                     const NodeFacts& facts, const callerlink::Link& caller,
                     const platform::Signals& signals) {
  if (!MonitorAttached(m)) return;
  m.Peer.ShellDone = false;
  SendFrame(m, console, FrameType::RunShell, {});
  m.Peer.Paused = true;
  platform::HideRemote(console);
  const int link_fd = callerlink::PollFd(caller);
  for (;;) {
    ServiceMonitor(m, console, clock, facts);
    if (m.Peer.ShellDone || !MonitorAttached(m)) break;
    // A caller who hangs up is noticed at once; the shell is the monitor's own process
    // and goes on without the door.
    if (link_fd >= 0) {
      pollfd p{link_fd, POLLRDHUP, 0};
      if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLRDHUP | POLLERR))) break;
    }
    const int signal_fd = signals.Fd.Get();
    if (platform::WaitReadable(clock, {m.PollFd.Get(), signal_fd}, 1000) && signal_fd >= 0) {
      pollfd s{signal_fd, POLLIN, 0};
      if (::poll(&s, 1, 0) > 0) break;  // SIGHUP or SIGTERM: acted on by the caller of F5
    }
  }
  m.Peer.ShellDone = false;
  console.Keys = platform::KeyDecoder{};  // what was typed for the shell is no hot key
  m.Peer.Paused = false;
  if (MonitorAttached(m) && !m.Peer.Broken) {
    platform::ShowRemote(console);
    FlushMonitor(m, console);
  }
}

}  // namespace monitor
