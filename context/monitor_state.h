// The door's side of the sysop monitor: the listening socket of this node and the
// connections not yet known to be a monitor or a query. The attached monitor itself is
// the console's MonitorPeer, so that every mirror update reaches it at once.
#pragma once
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/monitor_wire.h"

namespace door {

struct PendingMonitor {
  int Fd = -1;
  int64_t SinceMs = 0;
  platform::FrameReader In;
};

struct MonitorState {
  std::string SocketPath;  // empty: this run listens on nothing
  int ListenFd = -1;
  int PollFd = -1;         // epoll set: the listening socket, the monitor, pending ones
  dev_t SocketDevice = 0;  // the socket file this run created, removed only if still it
  ino_t SocketInode = 0;
  std::array<PendingMonitor, 4> Pending{};
  platform::FrameReader In;          // from the attached monitor
  int64_t StalledSinceMs = -1;       // since when the monitor's outbox has not emptied
  int64_t ListenPausedSinceMs = -1;  // accept ran out of descriptors: not watched a while
  bool WantsWrite = false;           // the monitor is in the epoll set for writing too
  bool ShellDone = false;            // the monitor's shell has ended
  std::string Note;                  // why this run has no monitor socket, when it has none
};

}  // namespace door
