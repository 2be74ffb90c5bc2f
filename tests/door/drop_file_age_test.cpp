/*
 * Checks how a drop file is judged fresh or left over, by comparing its identity with the one
 * stamped at the node's last call and with the present time. The first test varies one base
 * identity, Left, and the second takes the same identity through the stamp's text and back.
 */
#include "door/drop_file_age.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using door::DropFileAge;
using door::FileIdentity;

constexpr int64_t kEnded = 1'800'000'000;  // the end of the node's last call

FileIdentity Left() {
  return {.Device = 2049,
          .Inode = 77,
          .Size = 612,
          .ModifiedSeconds = kEnded,
          .ModifiedNanoseconds = 250'000'000,
          .Path = "/sbbs/node1/DOOR.SYS"};
}

TEST(AgeOfDropFile, TheFileTheLastCallLeftIsNoFreshOne) {
  struct Case {
    const char* why;
    FileIdentity now;
    std::optional<FileIdentity> last;
    int64_t now_seconds;
    DropFileAge want;
  };
  // Each variant changes just what its case needs. The replaced file keeps the same second and
  // differs by inode and one nanosecond, yet is fresh. The older one also has a new inode, but its
  // time lies 3600 seconds before the stamp's, so it is not.
  FileIdentity rewritten = Left();
  rewritten.ModifiedSeconds += 600;
  rewritten.Size = 615;
  FileIdentity replaced = Left();
  replaced.Inode = 78;
  replaced.ModifiedNanoseconds += 1;
  FileIdentity older = Left();
  older.Inode = 79;
  older.ModifiedSeconds -= 3600;
  FileIdentity elsewhere = Left();
  elsewhere.Path = "/sbbs/node2/DOOR.SYS";
  // Age is counted from the file's own modified time: the last row asks at kEnded + 600 + 86401
  // about a file written at kEnded + 600, which is 86401 seconds, one over a day.
  const Case kCases[] = {
      {"written by the BBS for this call", rewritten, Left(), kEnded + 700, DropFileAge::Fresh},
      {"replaced by the BBS a moment later", replaced, Left(), kEnded + 5, DropFileAge::Fresh},
      {"just as the last call left it", Left(), Left(), kEnded + 60, DropFileAge::SinceLastCall},
      {"older than the last call's end", older, Left(), kEnded + 60, DropFileAge::SinceLastCall},
      {"the stamp is of another file", Left(), elsewhere, kEnded + 60, DropFileAge::Fresh},
      {"no stamp yet", Left(), std::nullopt, kEnded + 60, DropFileAge::Fresh},
      {"no stamp, and two days old", Left(), std::nullopt, kEnded + 2 * 86400,
       DropFileAge::OlderThanADay},
      {"rewritten, but a day and a second ago", rewritten, Left(), kEnded + 600 + 86401,
       DropFileAge::OlderThanADay},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(door::AgeOfDropFile(c.now, c.last, c.now_seconds), c.want);
  }
}

TEST(ParseStamp, ReadsBackWhatStampTextWritesAndNothingElse) {
  const FileIdentity left = Left();
  const std::string text = door::StampText(left);
  EXPECT_EQ(text, "2049 77 612 1800000000 250000000 /sbbs/node1/DOOR.SYS\n");
  const auto back = door::ParseStamp(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(door::AgeOfDropFile(left, back, kEnded), DropFileAge::SinceLastCall);
  EXPECT_EQ(back->Path, left.Path);
  // The path is the last field and may hold blanks, so it has to be read up to the line's end and
  // not to the next blank.
  const FileIdentity blanks{.Device = 1, .Path = "/srv/my bbs/node 1/door.sys"};
  EXPECT_EQ(door::ParseStamp(door::StampText(blanks))->Path, blanks.Path);
  // In turn: empty text, too few fields, a word for a number, an empty path, and neither path nor
  // line end.
  for (const char* bad : {"", "2049 77 612\n", "x 77 612 1 2 /a\n", "1 2 3 4 5 \n", "1 2 3 4 5"})
    EXPECT_FALSE(door::ParseStamp(bad).has_value()) << bad;
}

}  // namespace
