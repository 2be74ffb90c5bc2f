#include "platform/user_name.h"

#include <gtest/gtest.h>

namespace {

// Feeds UserNameIn a passwd text held in memory. Four unusable lines stand before bbs, so uid 1000
// must pass over them and still stop before later; a uid without an entry and an empty text both
// give an empty string.
TEST(UserNameIn, FindsTheNameOfTheUidAndSkipsWhatIsNotAnEntry) {
  const char* passwd = "root:x:0:0:root:/root:/bin/bash\n"
                       "# a comment\n"
                       ":x:1000:1000::/:/bin/sh\n"       // no name
                       "broken:x:1000\n"                 // no colon after the uid
                       "near:x:1000x:1000::/:/bin/sh\n"  // not a number
                       "bbs:x:1000:1000:BBS:/home/bbs:/bin/sh\r\n"
                       "later:x:1000:1000::/:/bin/sh";
  EXPECT_EQ(platform::UserNameIn(passwd, 0), "root");
  EXPECT_EQ(platform::UserNameIn(passwd, 1000), "bbs");
  EXPECT_EQ(platform::UserNameIn(passwd, 1001), "");
  EXPECT_EQ(platform::UserNameIn("", 0), "");
}

}  // namespace
