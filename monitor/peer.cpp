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

namespace {

// The console as it is now, after what waits: the remote copy counts it as sent.
void QueueUpdate(MonitorState& m, platform::Console& console) {
  m.Peer.Outbox += UpdateFrames(platform::TakeRemoteUpdate(console));
}

void CheckBacklog(MonitorState& m, platform::Console& console) {
  if (m.Peer.Outbox.size() > kMonitorOutboxMax) MarkBroken(m, console);
}

}  // namespace

void FlushMonitor(MonitorState& m, platform::Console& console) {
  AttachedMonitor& peer = m.Peer;
  if (!peer.Fd.IsOpen() || peer.Broken) return;
  SendWaiting(m, console);
  // A monitor that has not taken the last update gets the console as it is once it has:
  // what changed in between is never queued twice.
  if (peer.Outbox.empty()) {
    QueueUpdate(m, console);
    SendWaiting(m, console);
  }
  CheckBacklog(m, console);
}

void SendFrame(MonitorState& m, platform::Console& console, FrameType type,
               std::string_view payload) {
  AttachedMonitor& peer = m.Peer;
  if (!peer.Fd.IsOpen() || peer.Broken) return;
  QueueUpdate(m, console);  // the screen as it is goes first
  peer.Outbox += EncodeFrame(type, payload);
  SendWaiting(m, console);
  CheckBacklog(m, console);
}

void DropPeer(MonitorState& m, platform::Console& console) {
  if (m.Peer.Fd.IsOpen() && m.PollFd.IsOpen())
    ::epoll_ctl(m.PollFd.Get(), EPOLL_CTL_DEL, m.Peer.Fd.Get(), nullptr);
  m.Peer = AttachedMonitor{};
  platform::HideRemote(console);
}

}  // namespace monitor
