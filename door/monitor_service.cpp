// ServiceMonitor and the monitor's shell: connections accepted and sorted (a query, an
// attach, a refusal), the monitor's keys fed to the local keyboard, its outbox sent,
// and a monitor that is gone or cannot keep up dropped. Nothing here waits.
#include <errno.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "door/monitor.h"
#include "link/link.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/wait.h"

namespace door {

namespace {

using platform::MonitorFrame;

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
  ::epoll_ctl(m.PollFd, op, fd, &event);
}

void Forget(MonitorState& m, int fd) {
  ::epoll_ctl(m.PollFd, EPOLL_CTL_DEL, fd, nullptr);
  ::close(fd);
}

// A frame on a connection that is about to be closed: its buffer is empty, one try.
void SendOnce(int fd, MonitorFrame type, std::string_view payload) {
  const std::string frame = platform::EncodeFrame(type, payload);
  [[maybe_unused]] ssize_t ignored =
      ::send(fd, frame.data(), frame.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

bool AllowedPeer(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
  return peer.uid == ::geteuid() || peer.uid == 0;
}

void DropPeer(DoorContext& d) {
  MonitorState& m = d.Monitor;
  const int fd = platform::DetachMonitor(d.Io.Console);
  if (fd >= 0) Forget(m, fd);
  m.In = platform::FrameReader{};
  m.StalledSinceMs = -1;
  m.WantsWrite = false;
}

void Accept(DoorContext& d, int64_t now) {
  MonitorState& m = d.Monitor;
  for (;;) {
    const int fd = ::accept4(m.ListenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNABORTED) {
        // Out of descriptors or memory: the connection stays queued and the socket
        // readable. Stop watching it for a while rather than wake on it without end.
        ::epoll_ctl(m.PollFd, EPOLL_CTL_DEL, m.ListenFd, nullptr);
        m.ListenPausedSinceMs = now;
      }
      return;
    }
    if (!AllowedPeer(fd)) {
      SendOnce(fd, MonitorFrame::Refused, WrongUserText(d.Caller.NodeNumber));
      ::close(fd);
      continue;
    }
    // A free slot, else the oldest waiting connection makes room.
    PendingMonitor* slot = &m.Pending[0];
    for (PendingMonitor& p : m.Pending) {
      if (p.Fd < 0) {
        slot = &p;
        break;
      }
      if (p.SinceMs < slot->SinceMs) slot = &p;
    }
    if (slot->Fd >= 0) Forget(m, slot->Fd);
    *slot = PendingMonitor{fd, now, {}};
    Watch(m, fd, EPOLLIN, EPOLL_CTL_ADD);
  }
}

// Reads what waits on fd into reader. False when the peer is gone.
bool ReadInto(int fd, platform::FrameReader& reader) {
  char buffer[4096];
  for (int reads = 0; reads < 16; ++reads) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      platform::FeedFrames(reader, std::string_view(buffer, static_cast<size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return !reader.Broken;
    return false;  // end of file or an error
  }
  return !reader.Broken;
}

void BecomeMonitor(DoorContext& d, PendingMonitor& p, const platform::Frame& attach) {
  MonitorState& m = d.Monitor;
  const int fd = p.Fd;
  m.In = std::move(p.In);
  p = PendingMonitor{};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kMonitorSendBuffer, sizeof kMonitorSendBuffer);
  SendOnce(fd, MonitorFrame::Facts, FactsText(CurrentFacts(d)));  // first, into an empty buffer
  platform::AttachMonitor(d.Io.Console, fd, platform::ParseSize(attach.Payload));
}

void ServicePending(DoorContext& d, PendingMonitor& p) {
  MonitorState& m = d.Monitor;
  const bool open = ReadInto(p.Fd, p.In);
  const std::optional<platform::Frame> frame = platform::TakeFrame(p.In);
  if (frame && frame->Type == MonitorFrame::Attach) {
    if (!platform::MonitorAttached(d.Io.Console)) return BecomeMonitor(d, p, *frame);
    SendOnce(p.Fd, MonitorFrame::Refused, BusyText(d.Caller.NodeNumber));
  } else if (frame && frame->Type == MonitorFrame::Query) {
    SendOnce(p.Fd, MonitorFrame::Facts, FactsText(CurrentFacts(d)));
  } else if (!frame && open) {
    return;  // not all of the first frame yet
  }
  Forget(m, p.Fd);
  p = PendingMonitor{};
}

void ServicePeer(DoorContext& d, int64_t now) {
  MonitorState& m = d.Monitor;
  platform::Console& console = d.Io.Console;
  const bool open = ReadInto(console.Monitor.Fd, m.In);
  while (const std::optional<platform::Frame> frame = platform::TakeFrame(m.In)) {
    switch (frame->Type) {
      case MonitorFrame::Keys:
        platform::FeedKeyBytes(console.Keys, frame->Payload, now);
        break;
      case MonitorFrame::Resize:
        platform::ResizeMonitor(console, platform::ParseSize(frame->Payload));
        break;
      case MonitorFrame::ShellDone:
        m.ShellDone = true;
        break;
      default:
        break;  // nothing else is the monitor's to send
    }
  }
  if (!open) console.Monitor.Broken = true;
}

}  // namespace

bool ServiceMonitor(DoorContext& d) {
  MonitorState& m = d.Monitor;
  if (m.PollFd < 0) return false;
  platform::Console& console = d.Io.Console;
  const int64_t now = platform::MonotonicMs(d.Io.Clock);
  epoll_event events[8];
  if (m.ListenPausedSinceMs >= 0 && now - m.ListenPausedSinceMs >= kListenPauseMs) {
    Watch(m, m.ListenFd, EPOLLIN, EPOLL_CTL_ADD);
    m.ListenPausedSinceMs = -1;
  }
  const int ready = ::epoll_wait(m.PollFd, events, 8, 0);
  for (int i = 0; i < ready; ++i) {
    const int fd = events[i].data.fd;
    if (fd == m.ListenFd) {
      Accept(d, now);
    } else if (fd == console.Monitor.Fd) {
      if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) ServicePeer(d, now);
    } else {
      for (PendingMonitor& p : m.Pending)
        if (p.Fd == fd) ServicePending(d, p);
    }
  }
  for (PendingMonitor& p : m.Pending) {
    if (p.Fd >= 0 && now - p.SinceMs > kPendingMs) {
      Forget(m, p.Fd);
      p = PendingMonitor{};
    }
  }
  if (!platform::MonitorAttached(console)) return ready > 0;

  platform::FlushMonitor(console);
  const bool waiting = !console.Monitor.Outbox.empty();
  if (!waiting) {
    m.StalledSinceMs = -1;
  } else if (m.StalledSinceMs < 0) {
    m.StalledSinceMs = now;
  } else if (now - m.StalledSinceMs > kStallMs) {
    console.Monitor.Broken = true;
  }
  if (console.Monitor.Broken) DropPeer(d);
  MonitorPollFd(d);
  return ready > 0;
}

int MonitorPollFd(DoorContext& d) {
  MonitorState& m = d.Monitor;
  const platform::MonitorPeer& peer = d.Io.Console.Monitor;
  // Woken when the socket takes more, only while something waits for it.
  const bool waiting = peer.Fd >= 0 && !peer.Outbox.empty();
  if (peer.Fd >= 0 && waiting != m.WantsWrite) {
    Watch(m, peer.Fd, waiting ? EPOLLIN | EPOLLOUT : EPOLLIN, EPOLL_CTL_MOD);
    m.WantsWrite = waiting;
  }
  return m.PollFd;
}

void RunMonitorShell(DoorContext& d) {
  platform::Console& console = d.Io.Console;
  MonitorState& m = d.Monitor;
  if (!platform::MonitorAttached(console)) return;
  m.ShellDone = false;
  platform::SendToMonitor(console, MonitorFrame::RunShell, {});
  platform::PauseMonitor(console);
  const int link_fd = callerlink::PollFd(d.Io.Link);
  for (;;) {
    ServiceMonitor(d);
    if (m.ShellDone || !platform::MonitorAttached(console)) break;
    // A caller who hangs up is noticed at once; the shell is the monitor's own process
    // and goes on without the door.
    if (link_fd >= 0) {
      pollfd p{link_fd, POLLRDHUP, 0};
      if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLRDHUP | POLLERR))) break;
    }
    if (platform::WaitReadable(d.Io.Clock, {m.PollFd, d.Io.Signals.Fd}, 1000) &&
        d.Io.Signals.Fd >= 0) {
      pollfd s{d.Io.Signals.Fd, POLLIN, 0};
      if (::poll(&s, 1, 0) > 0) break;  // SIGHUP or SIGTERM: acted on by the caller of F5
    }
  }
  m.ShellDone = false;
  console.Keys = platform::KeyDecoder{};  // what was typed for the shell is no hot key
  platform::ResumeMonitor(console);
}

}  // namespace door
