#include "monitor/peer.h"

#include <sys/epoll.h>
#include <sys/socket.h>

#include <cerrno>

#include "monitor/monitor.h"

namespace monitor {

void MarkBroken(MonitorState& m, platform::Console& console) {
  m.Peer.Broken = true;
  platform::HideRemote(console);
}

void SendWaiting(MonitorState& m, platform::Console& console) {
  AttachedMonitor& peer = m.Peer;
  while (peer.Fd.IsOpen() && !peer.Broken && !peer.Outbox.empty()) {
    const ssize_t n =
        ::send(peer.Fd.Get(), peer.Outbox.data(), peer.Outbox.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      peer.Outbox.erase(0, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    MarkBroken(m, console);  // the monitor's side is gone
  }
}

void FlushMonitor(MonitorState& m, platform::Console& console) {
  AttachedMonitor& peer = m.Peer;
  if (!console.Remote.Outbox.empty()) {
    const std::string screen = platform::TakeRemoteBytes(console);
    // Queued bytes count as shown: a monitor that loses them is dropped.
    if (screen.size() > kMonitorOutboxMax) MarkBroken(m, console);
    if (peer.Fd.IsOpen() && !peer.Broken) peer.Outbox += EncodeFrame(FrameType::Screen, screen);
  }
  if (peer.Outbox.empty()) return;
  SendWaiting(m, console);
  if (peer.Outbox.size() > kMonitorOutboxMax) MarkBroken(m, console);
}

void SendFrame(MonitorState& m, platform::Console& console, FrameType type,
               std::string_view payload) {
  FlushMonitor(m, console);
  AttachedMonitor& peer = m.Peer;
  if (!peer.Fd.IsOpen() || peer.Broken) return;
  peer.Outbox += EncodeFrame(type, payload);
  FlushMonitor(m, console);
}

void DropPeer(MonitorState& m, platform::Console& console) {
  if (m.Peer.Fd.IsOpen() && m.PollFd.IsOpen())
    ::epoll_ctl(m.PollFd.Get(), EPOLL_CTL_DEL, m.Peer.Fd.Get(), nullptr);
  m.Peer = AttachedMonitor{};
  platform::HideRemote(console);
  platform::TakeRemoteBytes(console);
}

}  // namespace monitor
