/*
 * Weighs a link by the owners and mode bits handed in, and asks the file system nothing itself.
 */
#include "platform/files/link_rule.h"

#include <sys/stat.h>

namespace platform {

bool LinkMayBeFollowed(const LinkFacts& link, uid_t door_user) {
  const bool owner_trusted =
      link.LinkOwner == door_user || link.LinkOwner == 0 || link.LinkOwner == link.DirectoryOwner;
  const bool only_owner_writes = (link.DirectoryMode & (S_IWGRP | S_IWOTH)) == 0;
  return owner_trusted && only_owner_writes;
}

}  // namespace platform
