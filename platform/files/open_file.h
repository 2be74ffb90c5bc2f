// Opening the files the door reads and writes on a machine it shares with the BBS and
// with other users: one rule for every open, reading and writing alike.
// - Only regular files: a FIFO would hold the door in open() or read() for ever, and a
//   device takes bytes that belong to no file; such a path is error 75, what the error
//   table gives ENXIO (the error of a FIFO opened for writing without waiting). Every
//   open is non-blocking and takes no controlling terminal, the flag cleared once the
//   file is known to be regular. (The console and the caller's devices are opened where
//   they are chosen, on purpose.)
// - Each part of the path is looked at once, on the part itself (O_PATH | O_NOFOLLOW),
//   and a symbolic link on the way is followed only as LinkMayBeFollowed allows
//   (platform/files/link_rule.h); another one is error 70, and the failure names it.
// - A path of PATH_MAX bytes or more is error 64 at once.
// Failures throw platform::TrappedError with line 0 (the caller stamps its line).
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "platform/descriptor.h"

namespace platform {

// Where a path leads: the directory that holds its last part, and that part's name
// there, which is no symbolic link (or names nothing yet), with what fstat said of it.
struct PathEnd {
  OwnedFd Dir;  // O_PATH, for the *at() calls
  std::string Name;
  bool Exists = false;
  struct stat Facts {};  // of Name, when it exists
};
PathEnd ResolvePathEnd(const std::string& host_path);

// The regular file at end opened with flags (O_RDONLY, O_WRONLY or O_RDWR, and O_CREAT,
// O_APPEND as wanted); a new file gets mode under the umask. host_path names it in errors.
OwnedFd OpenAtEnd(const PathEnd& end, int flags, mode_t mode, const std::string& host_path);
// Both of the above: what every open of a file by its path goes through.
OwnedFd OpenFile(const std::string& host_path, int flags, mode_t mode = 0644);
inline OwnedFd OpenForReading(const std::string& host_path) {
  return OpenFile(host_path, O_RDONLY);
}
// For a reader that first asks a file's size: error 75 when the path names anything
// but a regular file, 70 when it is reached through a link the door does not follow;
// nothing when it is a regular file or names nothing.
void RequireRegularFile(const std::string& host_path);
// For a file written at the end of the call, asked at its start: the error of the write
// that the rights of the door's user (or a read-only file system) would refuse, thrown
// now; nothing when the file is missing (the write makes it).
void RequireWritable(const std::string& host_path);
// The first symbolic link on the path that the door would not follow, as a path; empty
// when there is none (or when the path cannot be looked at for another reason).
std::string RefusedLinkOn(const std::string& host_path);

}  // namespace platform
