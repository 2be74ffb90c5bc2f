// The writers when the disk fills up or a write stops part way, and replacements that
// must keep the old file's owner, group and mode or fall back to a rewrite in place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/descriptor.h"
#include "platform/exits.h"
#include "platform/files/files.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_faults.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ErrorOf;
using testing_support::FileSizeLimit;
using testing_support::Get;
using testing_support::kNobody;
using testing_support::kNoGroup;
using testing_support::Put;
using testing_support::SmallDisk;
using testing_support::TempDir;

ino_t InodeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A DOOR.SYS that ends 40 bytes before its first 4 KiB page does.
std::string NearlyAPage(char fill) { return std::string(4096 - 40, fill); }

// Where a write cannot grow a file: a full tmpfs (61), or a file-size limit at the
// file's present size (EFBIG: 75), for root as for anyone.
struct Limit {
  const char* what;
  int16_t number;
  bool full_disk;
};
constexpr Limit kLimits[] = {{"a full disk", 61, true}, {"a file-size limit", 75, false}};

// body runs with file in a place that cannot take growth of it; skipped without a disk.
template <class Body>
void WithNoRoomToGrow(const Limit& limit, const std::string& content, Body&& body) {
  TempDir dir;
  if (limit.full_disk) {
    fs::create_directories(dir.Path / "disk");
    SmallDisk disk(dir / "disk", 4);
    if (!disk.Mounted) GTEST_SKIP() << disk.Why;
    const std::string file = dir / "disk/file";
    Put(file, content);
    disk.Fill();
    body(file, [&] { disk.Free(); });
  } else {
    const std::string file = dir / "file";
    Put(file, content);
    FileSizeLimit small(content.size());
    body(file, [] {});
  }
}

TEST(RewriteInPlace, ANewContentWithoutRoomLeavesTheOldOneWhole) {
  for (const Limit& limit : kLimits) {
    SCOPED_TRACE(limit.what);
    const std::string old = NearlyAPage('L');
    WithNoRoomToGrow(limit, old, [&](const std::string& file, auto) {
      const ino_t inode = InodeOf(file);
      EXPECT_EQ(
          ErrorOf([&] { platform::RewriteInPlace(file, NearlyAPage('C') + std::string(52, 'C')); }),
          limit.number);
      EXPECT_EQ(Get(file), old);
      // Smaller or the same size needs no room: rewritten, cut to length, same file.
      platform::RewriteInPlace(file, "COM1:\r\n");
      EXPECT_EQ(Get(file), "COM1:\r\n");
      EXPECT_EQ(InodeOf(file), inode);
    });
  }
}

TEST(WriteAtReserved, GrowthWithoutRoomIsRefusedAndTheFileKeepsItsLength) {
  for (const Limit& limit : kLimits) {
    SCOPED_TRACE(limit.what);
    const std::string old = NearlyAPage('s');
    WithNoRoomToGrow(limit, old, [&](const std::string& file, auto make_room) {
      platform::OwnedFd fd(open(file.c_str(), O_RDWR | O_CLOEXEC));
      ASSERT_TRUE(fd.IsOpen());
      const std::string song(237, 'n');  // a record added at the end
      EXPECT_EQ(ErrorOf([&] { platform::WriteAtReserved(fd.Get(), old.size(), song, file); }),
                limit.number);
      EXPECT_EQ(Get(file), old) << "no fragment of the record is left";
      platform::WriteAtReserved(fd.Get(), 0, "over", file);  // in place needs no room
      EXPECT_EQ(Get(file), "over" + old.substr(4));
      make_room();
      if (limit.full_disk) {
        platform::WriteAtReserved(fd.Get(), old.size(), song, file);
        EXPECT_EQ(Get(file).size(), old.size() + song.size());
      }
    });
  }
}

TEST(AppendLine, ALineWithoutRoomIsNeverLeftInPart) {
  const std::string line = "Karvelin: ERROR #  53  in Line 10  ON 12-22-2026 AT 10:05:00\r\n";
  // A full disk refuses the room before a byte goes out.
  WithNoRoomToGrow(kLimits[0], std::string(4076, 'x') + "\r\n",
                   [&](const std::string& file, auto make_room) {
                     const std::string old = Get(file);
                     EXPECT_EQ(ErrorOf([&] { platform::AppendLine(file, line); }), 61);
                     EXPECT_EQ(Get(file), old);
                     make_room();
                     platform::AppendLine(file, line);
                     EXPECT_EQ(Get(file), old + line);
                   });
  // A write that stops part way (a file-size limit 20 bytes on) is cut off again.
  TempDir dir;
  const std::string file = dir / "KARVEL.ERR";
  Put(file, "old line\r\n");
  {
    const FileSizeLimit limit(10 + 20);
    EXPECT_EQ(ErrorOf([&] { platform::AppendLine(file, line); }), 75);
  }
  EXPECT_EQ(Get(file), "old line\r\n");
  platform::AppendLine(file, line);
  EXPECT_EQ(Get(file), "old line\r\n" + line);
}

TEST(AppendLine, TheNewLineAlwaysStartsALineOfItsOwn) {
  struct Case {
    std::string before, after;
  };
  const std::vector<Case> kCases = {
      {"", "L\r\n"},         {"a\r\n", "a\r\nL\r\n"},
      {"a\n", "a\nL\r\n"},   {"a sysop's note", "a sysop's note\r\nL\r\n"},
      {"a\r", "a\r\nL\r\n"},  // a CR LF cut after its CR gets its LF
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.before));
    TempDir dir;
    if (!c.before.empty()) Put(dir / "KARVEL.ERR", c.before);
    platform::AppendLine(dir / "KARVEL.ERR", "L\r\n");
    EXPECT_EQ(Get(dir / "KARVEL.ERR"), c.after);
  }
}

TEST(ReplaceWhole, KeepsTheOldFilesOwnerGroupAndMode) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: a file of another user";
  TempDir dir;
  const std::string path = dir / "music.dat";
  Put(path, "old songs");
  ASSERT_EQ(chown(path.c_str(), kNobody, kNoGroup), 0);
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  const ino_t inode = InodeOf(path);
  platform::ReplaceWhole(path, "new songs");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(Get(path), "new songs");
  EXPECT_NE(st.st_ino, inode) << "replaced, not rewritten";
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(st.st_gid, kNoGroup);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// nobody runs the door in dir, which root owns (mode 0755): nobody may write the file
// but not the directory, or owns a file whose group it may not give.
TEST(ReplaceWhole, WhenTheFileCannotBeReplacedItStaysOrIsRewrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the door's side as nobody";
  struct Case {
    const char* what;
    gid_t group;        // of the old file
    bool writable_dir;  // the directory nobody's too
    bool in_place;      // InPlaceWhenNotReplaceable
    int number;
    const char* content;  // afterwards
    bool same_inode;
  };
  const Case kCases[] = {
      {"directory closed", kNoGroup, false, false, 70, "old", true},
      {"directory closed, rewritten in place", kNoGroup, false, true, 0, " 5\r\n", true},
      {"a group nobody may not give", 0, true, false, 70, "old", true},
      {"a group nobody may not give, rewritten in place", 0, true, true, 0, " 5\r\n", true},
      {"nobody's own file in nobody's directory", kNoGroup, true, false, 0, " 5\r\n", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::permissions(dir.Path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    if (c.writable_dir) {
      ASSERT_EQ(chown(dir.Path.c_str(), kNobody, kNoGroup), 0);
    }
    const std::string path = dir / "MODUSER.DAT";
    Put(path, "old");
    ASSERT_EQ(chown(path.c_str(), kNobody, c.group), 0);
    ASSERT_EQ(chmod(path.c_str(), 0664), 0);
    const ino_t inode = InodeOf(path);
    const int number = testing_support::RunAs(kNobody, kNoGroup, [&] {
      return ErrorOf([&] {
        platform::ReplaceWhole(path, " 5\r\n", {.InPlaceWhenNotReplaceable = c.in_place});
      });
    });
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(Get(path), c.content);
    EXPECT_EQ(InodeOf(path) == inode, c.same_inode);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, c.group);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path), fs::directory_iterator()), 1)
        << "no temporary file is left";
  }
}

TEST(ReplaceWhole, AMissingDirectoryIsMadeOnlyWhenAskedWithEveryMissingLevel) {
  TempDir dir;
  const mode_t saved_mask = umask(022);
  const auto kMode = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                     fs::perms::others_read | fs::perms::others_exec;
  EXPECT_EQ(ErrorOf([&] { platform::ReplaceWhole(dir / "node1/MODUSER.DAT", " 0\r\n"); }), 76);
  EXPECT_FALSE(fs::exists(dir.Path / "node1"));
  platform::ReplaceWhole(dir / "node1/MODUSER.DAT", " 0\r\n", {.MakeDirectory = true});
  EXPECT_EQ(Get(dir / "node1/MODUSER.DAT"), " 0\r\n");
  EXPECT_EQ(fs::status(dir.Path / "node1").permissions(), kMode);
  platform::ReplaceWhole(dir / "bbs/game/node2/MODUSER.DAT", " 5\r\n", {.MakeDirectory = true});
  EXPECT_EQ(Get(dir / "bbs/game/node2/MODUSER.DAT"), " 5\r\n");
  for (const char* level : {"bbs", "bbs/game", "bbs/game/node2"})
    EXPECT_EQ(fs::status(dir.Path / level).permissions(), kMode) << level;
  // A file in the way of a level is no directory to make one in.
  Put(dir / "plain", "x");
  EXPECT_EQ(ErrorOf([&] {
              platform::ReplaceWhole(dir / "plain/node3/MODUSER.DAT", " 0\r\n",
                                     {.MakeDirectory = true});
            }),
            76);
  EXPECT_EQ(Get(dir / "plain"), "x");
  // A level this user may not make: permission denied, nothing made below it.
  fs::create_directory(dir.Path / "closed");
  fs::permissions(dir.Path / "closed", fs::perms::owner_read | fs::perms::owner_exec);
  if (geteuid() != 0) {
    EXPECT_EQ(ErrorOf([&] {
                platform::ReplaceWhole(dir / "closed/a/b/MODUSER.DAT", " 0\r\n",
                                       {.MakeDirectory = true});
              }),
              70);
    EXPECT_FALSE(fs::exists(dir.Path / "closed/a"));
  }
  fs::permissions(dir.Path / "closed", fs::perms::owner_all);
  umask(saved_mask);
}

}  // namespace
