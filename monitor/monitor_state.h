// The door's side of the sysop monitor: the listening socket of this node, the
// connections not yet known to be a monitor or a query, and the monitor attached. What
// the monitor's terminal shows is the console's remote mirror; what it has not taken yet
// waits here, framed.
#pragma once
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <string>

#include "monitor/wire.h"
#include "platform/descriptor.h"

namespace monitor {

// A monitor that lets this much wait for it is not keeping up, and is dropped.
constexpr size_t kMonitorOutboxMax = 64 * 1024;

struct PendingMonitor {
  platform::OwnedFd Fd;
  int64_t SinceMs = 0;
  FrameReader In;
};

struct AttachedMonitor {
  platform::OwnedFd Fd;
  FrameReader In;
  std::string Outbox;           // frames the socket has not taken yet
  int64_t StalledSinceMs = -1;  // since when the outbox has not emptied
  bool WantsWrite = false;      // in the epoll set for writing too
  bool Paused = false;          // its terminal runs the sysop's shell: nothing drawn
  bool Broken = false;          // cannot keep up, or gone: dropped at the next service
  bool ShellDone = false;       // the shell it was asked to run has ended
};

struct MonitorState {
  std::string SocketPath;  // empty: this run listens on nothing
  platform::OwnedFd ListenFd;
  platform::OwnedFd PollFd;  // epoll set: the listening socket, the monitor, pending ones
  dev_t SocketDevice = 0;    // the socket file this run created, removed only if still it
  ino_t SocketInode = 0;
  std::array<PendingMonitor, 4> Pending{};
  AttachedMonitor Peer;
  int64_t ListenPausedSinceMs = -1;  // accept ran out of descriptors: not watched a while
  std::string Note;                  // why this run has no monitor socket, when it has none
  uint64_t KeyBytes = 0;             // bytes of the monitors' keys fed to the local keyboard
  uint64_t InputSleeps = 0;          // the input loop's sleeps until a key (TellWaiting)
};

}  // namespace monitor
