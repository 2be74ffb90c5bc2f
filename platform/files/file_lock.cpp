#include "platform/files/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "platform/error_numbers.h"
#include "platform/exits.h"
#include "platform/files/files.h"
#include "platform/files/open_file.h"

namespace platform {

OwnedFd LockFile(Clock& clock, const std::string& path) {
  // Read-only is enough for flock, so a lock file made by another user (root's editor,
  // the BBS user's node) serves them all.
  // A FIFO or a device in its place is refused, never waited on (open_file.h).
  OwnedFd fd = OpenFile(path, O_RDONLY | O_CREAT, 0644);
  const int64_t deadline = MonotonicMs(clock) + kLockWaitMs;
  for (;;) {
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) return fd;
    if (errno != EWOULDBLOCK && errno != EINTR) ErrorTrap(ErrorNumberFromErrno(errno, path));
    if (MonotonicMs(clock) >= deadline) ErrorTrap(kPermissionDenied);
    SleepMs(clock, kLockRetryMs);
  }
}

}  // namespace platform
