// The lock that processes share over a set of files: flock on a lock file beside them,
// which is never replaced or removed. A file that is replaced whole cannot carry the
// lock itself: a process waiting on the old one would wake holding the lock of a file
// that is no longer there. The lock belongs to this open of the lock file and is held
// while the descriptor is open; a process that dies lets it go.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/clock.h"
#include "platform/descriptor.h"

namespace platform {

constexpr int64_t kLockWaitMs = 2000;  // another holder is waited for this long at most
constexpr int64_t kLockRetryMs = 2;    // between two tries

// Opens path (created 0644 when missing; a FIFO, a device or a link the door does not
// follow is refused, never waited on) and takes its lock, tried again every kLockRetryMs until
// kLockWaitMs have passed on clock. Throws TrappedError: 70 (Permission denied, as for a file
// another node holds) without a path when the lock is not had in time, the errno's number with
// the lock file's path when it cannot be opened or locked. A lock file root makes in another
// user's directory is that user's (platform/files/new_file_owner.h).
OwnedFd LockFile(Clock& clock, const std::string& path);

// What else a wait for the lock watches, for a process at a terminal (the song editor).
constexpr int64_t kLockNoticeMs = 1000;
struct LockWait {
  int SignalFd = -1;             // readable when a signal came: the wait ends
  int TerminalFd = -1;           // hung up: the wait ends (keys typed ahead do not end it)
  std::function<void()> Notice;  // called once when the wait has lasted kLockNoticeMs
};
// LockFile, but a closed descriptor when the wait ended at a signal or a hang-up.
OwnedFd LockFile(Clock& clock, const std::string& path, const LockWait& wait);

}  // namespace platform
