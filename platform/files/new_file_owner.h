// Files the door makes while it runs as root in a directory of another user: the sysop's
// own LOCAL game, or the editor, run as root in the door's directory. A new file is given
// the directory's owner and group, so that the BBS's user, who owns the directory, may
// still write it at its next call. For any other user, and in a directory of root's,
// nothing changes.
#pragma once
#include <string>

namespace platform {

// The file open on file_fd, just made in the directory open on dir_fd (O_PATH will do):
// 0 when nothing was to be done or it was done, else the errno of the change.
int GiveToDirectoryOwner(int dir_fd, int file_fd);
// The same for an entry that is no open file (a directory just made), by its name there.
int GiveToDirectoryOwner(int dir_fd, const std::string& name);

}  // namespace platform
