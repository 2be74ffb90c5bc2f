// Opening the files the door reads and writes on a machine it shares with the BBS and
// with other users. Only regular files: a FIFO would hold the door in open() or read()
// for ever, and a device takes bytes that belong to no file; such a path is error 75,
// what the error table gives ENXIO (the error of a FIFO opened for writing without
// waiting). Every open is non-blocking, the flag cleared once the file is known to be
// regular. For writing, a symbolic link is followed only when its owner is the door's
// user or root: the rule the kernel's protected_symlinks applies in shared directories,
// here on every part of every path the door writes; another user's link is error 70.
// Failures throw platform::TrappedError with line 0 (the caller stamps its line).
#pragma once
#include <sys/types.h>

#include <string>

#include "platform/descriptor.h"

namespace platform {

// Where a path leads for writing: the directory that holds its last part, and that
// part's name there, which is no symbolic link (or names nothing yet). Each link on the
// way was followed only after its owner was checked, on the link itself.
struct PathEnd {
  OwnedFd Dir;  // O_PATH, for the *at() calls
  std::string Name;
};
PathEnd ResolveForWriting(const std::string& host_path);

// The regular file at end opened with flags (O_WRONLY or O_RDWR, and O_CREAT, O_APPEND
// as wanted); a new file gets mode under the umask. host_path names it in errors.
OwnedFd OpenAtEnd(const PathEnd& end, int flags, mode_t mode, const std::string& host_path);
// Both of the above.
OwnedFd OpenForWriting(const std::string& host_path, int flags, mode_t mode = 0644);
// A regular file for reading, links followed as the kernel follows them.
OwnedFd OpenForReading(const std::string& host_path);
// For a reader that first asks a file's size: error 75 when the path names anything
// but a regular file; nothing when it is one or names nothing.
void RequireRegularFile(const std::string& host_path);

}  // namespace platform
