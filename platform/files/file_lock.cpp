#include "platform/files/file_lock.h"

#include <fcntl.h>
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

}  // namespace

OwnedFd LockFile(Clock& clock, const std::string& path) {
  // Read-only is enough for flock, so a lock file made by another user (root's editor,
  // the BBS user's node) serves them all.
  // A FIFO or a device in its place is refused, never waited on (open_file.h).
  const PathEnd end = ResolvePathEnd(path);
  OwnedFd fd = OpenAtEnd(end, O_RDONLY | O_CREAT, 0644, path);
  if (!end.Exists) GiveNewLockFile(fd, path);
  const int64_t deadline = MonotonicMs(clock) + kLockWaitMs;
  for (;;) {
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) return fd;
    if (errno != EWOULDBLOCK && errno != EINTR) Fail(errno, path);
    if (MonotonicMs(clock) >= deadline) ErrorTrap(kPermissionDenied);
    SleepMs(clock, kLockRetryMs);
  }
}

}  // namespace platform
