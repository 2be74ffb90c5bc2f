#include "platform/files/file_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/error_numbers.h"
#include "platform/exits.h"
#include "platform/files/files.h"
#include "platform/files/new_file_owner.h"
#include "platform/files/open_file.h"

namespace platform {

namespace {

[[noreturn]] void Fail(int err, const std::string& path) {
  FileErrorTrap(ErrorNumberFromErrno(err, path), path);
}

// A lock file root has just made in another user's directory goes to that user.
void GiveNewLockFile(const OwnedFd& fd, const std::string& path) {
  const OwnedFd dir(::open(ParentDirectory(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  const int error = dir.IsOpen() ? GiveToDirectoryOwner(dir.Get(), fd.Get()) : errno;
  if (error == 0) return;
  ::unlink(path.c_str());
  Fail(error, path);
}

bool WaitEnded(const LockWait& wait) {
  if (wait.SignalFd < 0 && wait.TerminalFd < 0) return false;  // nothing watched: no call
  pollfd fds[2] = {{wait.SignalFd, POLLIN, 0}, {wait.TerminalFd, 0, 0}};
  if (::poll(fds, 2, 0) <= 0) return false;
  return (fds[0].revents & POLLIN) != 0 || (fds[1].revents & (POLLHUP | POLLERR)) != 0;
}

}  // namespace

OwnedFd LockFile(Clock& clock, const std::string& path) { return LockFile(clock, path, {}); }

OwnedFd LockFile(Clock& clock, const std::string& path, const LockWait& wait) {
  // Read-only is enough for flock, so a lock file made by another user (root's editor,
  // the BBS user's node) serves them all.
  // A FIFO or a device in its place is refused, never waited on (open_file.h).
  const PathEnd end = ResolvePathEnd(path);
  OwnedFd fd = OpenAtEnd(end, O_RDONLY | O_CREAT, 0644, path);
  if (!end.Exists) GiveNewLockFile(fd, path);
  const int64_t start = MonotonicMs(clock);
  bool noticed = false;
  for (;;) {
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) return fd;
    if (errno != EWOULDBLOCK && errno != EINTR) Fail(errno, path);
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
