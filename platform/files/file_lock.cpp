#include "platform/files/file_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>

#include <cerrno>

#include "platform/error_numbers.h"
#include "platform/exits.h"
#include "platform/files/files.h"

namespace platform {

namespace {

bool WaitEnded(const LockWait& wait) {
  pollfd fds[2] = {{wait.SignalFd, POLLIN, 0}, {wait.TerminalFd, 0, 0}};
  if (::poll(fds, 2, 0) <= 0) return false;
  return (fds[0].revents & POLLIN) != 0 || (fds[1].revents & (POLLHUP | POLLERR)) != 0;
}

}  // namespace

OwnedFd LockFile(Clock& clock, const std::string& path) { return LockFile(clock, path, {}); }

OwnedFd LockFile(Clock& clock, const std::string& path, const LockWait& wait) {
  // Read-only is enough for flock, so a lock file made by another user (root's editor,
  // the BBS user's node) serves them all.
  OwnedFd fd(::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
  if (!fd.IsOpen()) ErrorTrap(ErrorNumberFromErrno(errno, path));
  const int64_t start = MonotonicMs(clock);
  bool noticed = false;
  for (;;) {
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) return fd;
    if (errno != EWOULDBLOCK && errno != EINTR) ErrorTrap(ErrorNumberFromErrno(errno, path));
    if (WaitEnded(wait)) return OwnedFd();
    const int64_t waited = MonotonicMs(clock) - start;
    if (waited >= kLockWaitMs) ErrorTrap(kPermissionDenied);
    if (!noticed && waited >= kLockNoticeMs && wait.Notice) {
      noticed = true;
      wait.Notice();
    }
    SleepMs(clock, kLockRetryMs);
  }
}

}  // namespace platform
