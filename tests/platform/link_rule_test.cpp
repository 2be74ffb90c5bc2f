/*
 * Checks the yes-or-no rule for following a symbolic link on made-up facts alone, so no link is
 * created and no root rights are needed. A table of owners and directory modes is run for a door
 * with an ordinary user id, then two cases are repeated for a door running as root.
 */
#include "platform/files/link_rule.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using platform::LinkFacts;
using platform::LinkMayBeFollowed;

TEST(LinkMayBeFollowed, TrustedOwnerInADirectoryOnlyItsOwnerMayWrite) {
  constexpr uid_t kDoor = 1001;   // the BBS user the door runs as
  constexpr uid_t kSysop = 1000;  // owns /bbs
  constexpr uid_t kOther = 1002;
  struct Case {
    const char* what;
    LinkFacts link;
    bool followed;
  };
  // Each LinkFacts holds the link's owner, the directory's owner and the directory's mode.
  // Matching owners are not enough: 0775 carries the group write bit 020 and is refused, while
  // 02755 has neither 020 nor 002 and passes.
  const Case kCases[] = {
      {"the door's own link in its own directory", {kDoor, kDoor, S_IFDIR | 0755}, true},
      {"the door's own link in the sysop's directory", {kDoor, kSysop, S_IFDIR | 0755}, true},
      {"root's link in root's directory", {0, 0, S_IFDIR | 0755}, true},
      {"root's link in the sysop's directory", {0, kSysop, S_IFDIR | 0700}, true},
      {"the sysop's link in the sysop's /bbs", {kSysop, kSysop, S_IFDIR | 0755}, true},
      {"a third user's link in the sysop's directory", {kOther, kSysop, S_IFDIR | 0755}, false},
      {"the sysop's link in root's directory", {kSysop, 0, S_IFDIR | 0755}, false},
      {"the sysop's link, the group may write", {kSysop, kSysop, S_IFDIR | 0775}, false},
      {"the door's link, others may write", {kDoor, kDoor, S_IFDIR | 0757}, false},
      {"root's link in a sticky /tmp", {0, 0, S_IFDIR | 01777}, false},
      {"the door's link in a sticky /tmp", {kDoor, 0, S_IFDIR | 01777}, false},
      {"set-group-id directory, not group-writable", {kSysop, kSysop, S_IFDIR | 02755}, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LinkMayBeFollowed(c.link, kDoor), c.followed);
  }
  // A root door trusts root's links and the directory owner's, nobody else's.
  EXPECT_TRUE(LinkMayBeFollowed({kSysop, kSysop, S_IFDIR | 0755}, 0));
  EXPECT_FALSE(LinkMayBeFollowed({kOther, kSysop, S_IFDIR | 0755}, 0));
}

}  // namespace
