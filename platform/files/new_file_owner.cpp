/*
 * Passes a new entry to its directory's owner and group; both overloads ask the same check first
 * and change nothing unless it says so.
 */
#include "platform/files/new_file_owner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

// The directory's owner and group, when root makes the file in another user's directory.
bool OwnerToGive(int dir_fd, struct stat& dir) {
  if (::geteuid() != 0) return false;
  if (::fstat(dir_fd, &dir) != 0) return false;
  // Either id is enough: a directory of user 0 and group 50 passes on 0 and 50.
  return dir.st_uid != 0 || dir.st_gid != 0;
}

}  // namespace

int GiveToDirectoryOwner(int dir_fd, int file_fd) {
  struct stat dir {};
  if (!OwnerToGive(dir_fd, dir)) return 0;
  return ::fchown(file_fd, dir.st_uid, dir.st_gid) == 0 ? 0 : errno;
}

int GiveToDirectoryOwner(int dir_fd, const std::string& name) {
  struct stat dir {};
  if (!OwnerToGive(dir_fd, dir)) return 0;
  // Were the name a symbolic link, the link itself would change owner, not its target.
  return ::fchownat(dir_fd, name.c_str(), dir.st_uid, dir.st_gid, AT_SYMLINK_NOFOLLOW) == 0 ? 0
                                                                                            : errno;
}

}  // namespace platform
