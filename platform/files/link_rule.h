// Which symbolic links the door follows, on a machine it shares with the BBS and with
// other users: decided on what lstat says of the link and of the directory holding it.
#pragma once
#include <sys/types.h>

namespace platform {

struct LinkFacts {
  uid_t LinkOwner = 0;
  uid_t DirectoryOwner = 0;
  mode_t DirectoryMode = 0;  // st_mode of the directory that holds the link
};

// Followed when the link's owner is the door's user, root or the owner of the directory
// that holds it, and nobody but that directory's owner (and root) may write the
// directory: neither its group nor others (a sticky /tmp is writable by others). A link
// that anyone else could have put there is never followed.
bool LinkMayBeFollowed(const LinkFacts& link, uid_t door_user);

}  // namespace platform
