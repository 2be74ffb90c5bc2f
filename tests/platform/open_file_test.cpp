// The rules of every open: regular files only, never a wait in open or read, and no
// symbolic link anyone but a trusted owner could have put there, through each reader
// and writer of files.h.
#include "platform/files/open_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/exits.h"
#include "platform/files/files.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_faults.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ErrorOf;
using testing_support::Get;
using testing_support::kNobody;
using testing_support::Put;
using testing_support::TempDir;

// A test that would block in open() or read() ends with SIGALRM instead of never.
struct Watchdog {
  // SIGALRM is left at its default action, which ends the whole process after ten seconds; the
  // destructor cancels the alarm so that it cannot fire in a later test.
  Watchdog() { alarm(10); }
  ~Watchdog() { alarm(0); }
};

// Every way the door touches a file by its path, each on path.
struct Use {
  // The name is more than a label: the planted-link test takes a use whose name starts with "Read"
  // for a reader and expects the others to change the file.
  const char* name;
  std::function<void(const std::string&)> touch;
};
const std::vector<Use>& Uses() {
  static const std::vector<Use> kUses = {
      {"ReadWholeFile", [](const std::string& p) { platform::ReadWholeFile(p); }},
      {"ReadAt", [](const std::string& p) { platform::ReadAt(p, 0, 16); }},
      {"RewriteInPlace", [](const std::string& p) { platform::RewriteInPlace(p, "COM1:\r\n"); }},
      {"ReplaceWhole", [](const std::string& p) { platform::ReplaceWhole(p, " 0\r\n"); }},
      {"ReplaceWhole in place",
       [](const std::string& p) {
         platform::ReplaceWhole(p, " 0\r\n", {.InPlaceWhenNotReplaceable = true});
       }},
      {"AppendLine", [](const std::string& p) { platform::AppendLine(p, "line\r\n"); }},
      {"WriteAt", [](const std::string& p) { platform::WriteAt(p, 0, "rec"); }},
  };
  return kUses;
}
TEST(SpecialFiles, AFifoADeviceOrASocketIsError75ForEveryUseAndStaysAsItWas) {
  const Watchdog watchdog;
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "lonely.fifo").c_str(), 0644), 0);  // nobody at the other end
  ASSERT_EQ(mkfifo((dir / "held.fifo").c_str(), 0644), 0);    // a silent BBS holds it
  // Opened for both reading and writing, this descriptor is both ends of the FIFO, so a plain open
  // by the door would succeed and its read would wait. With lonely.fifo the open itself would
  // wait. O_NONBLOCK is for the read further down.
  const int held = open((dir / "held.fifo").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(held, 0);
  // The link belongs to the user running the test, as its directory does, so it may be followed
  // and the 75 comes from the device behind it.
  fs::create_symlink("/dev/null", dir.Path / "device");
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = dir / "node.sock";
  // Strictly less leaves room for the terminating zero that strcpy writes.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socket_path.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  for (const char* name : {"lonely.fifo", "held.fifo", "device", "node.sock"}) {
    struct stat before {};
    // lstat gives the inode of the name itself, for "device" that of the link, so a writer that
    // renamed a new file over the name would show as a different inode.
    ASSERT_EQ(lstat((dir / name).c_str(), &before), 0);
    for (const Use& use : Uses()) {
      SCOPED_TRACE(std::string(name) + " " + use.name);
      EXPECT_EQ(ErrorOf([&] { use.touch(dir / name); }), 75);
      struct stat after {};
      ASSERT_EQ(lstat((dir / name).c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino) << "replaced";
    }
  }
  char byte = 0;
  // With both ends held here, an empty FIFO makes the non-blocking read fail with -1, while a
  // single byte from any of the writers would make it return 1. It has to run before held is
  // closed, which would discard such bytes.
  EXPECT_EQ(read(held, &byte, 1), -1) << "the door wrote into the FIFO";
  close(held);
  close(listener);
  // A FIFO is there for FileExists (a drop file that is present), but never opened.
  EXPECT_NE(platform::FileExists(dir / "lonely.fifo"), 0);
  // The socket is no directory, so a path below it cannot exist.
  EXPECT_EQ(platform::FileExists(dir / "node.sock/x"), 0);
}

TEST(SpecialFiles, ADirectoryIsError75AndRegularFilesStillOpen) {
  TempDir dir;
  for (const Use& use : Uses()) {
    SCOPED_TRACE(use.name);
    EXPECT_EQ(ErrorOf([&] { use.touch(dir.Path.string()); }), 75);
    // Written anew for each use, because the writers before it have changed the content.
    Put(dir / "file", "0123456789abcdef");
    EXPECT_EQ(ErrorOf([&] { use.touch(dir / "file"); }), 0);
  }
}

// lchown sets the owner of the link itself, where chown would go through to the target. A failed
// ASSERT leaves only this function, not the calling test.
void Plant(const std::string& link, const std::string& target, uid_t owner) {
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  ASSERT_EQ(lchown(link.c_str(), owner, owner), 0);
}

// Links as a shared directory may hold them: who owns the link and who may write its
// directory decide whether the door follows it, to read as much as to write.
TEST(PlantedLinks, EveryReaderAndWriterFollowsALinkOnlyWhereNobodyElseCouldHavePutIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: links owned by another user";
  const struct {
    const char* what;
    uid_t link_owner;
    uid_t dir_owner;
    fs::perms dir_mode;
    bool followed;
  } kCases[] = {
      {"root's link in root's directory", 0, 0, fs::perms(0755), true},
      {"the directory owner's link (the sysop's /bbs)", 1234, 1234, fs::perms(0755), true},
      {"another user's link in root's directory", kNobody, 0, fs::perms(0755), false},
      {"a third user's link in the sysop's directory", kNobody, 1234, fs::perms(0755), false},
      {"root's link in a group-writable directory", 0, 0, fs::perms(0775), false},
      {"the owner's link in a world-writable sticky directory", 1234, 1234, fs::perms(01777),
       false},
  };
  for (const auto& c : kCases) {
    for (const Use& use : Uses()) {
      SCOPED_TRACE(std::string(c.what) + " " + use.name);
      // A fresh directory for each pair of case and use, since a followed write changes "precious"
      // and would spoil the check for the next use.
      TempDir dir;
      Put(dir / "precious", "not the door's");
      fs::create_directory(dir.Path / "shared");
      Plant(dir / "shared/MODUSER.DAT", dir / "precious", c.link_owner);
      ASSERT_EQ(chown((dir / "shared").c_str(), c.dir_owner, c.dir_owner), 0);
      fs::permissions(dir.Path / "shared", c.dir_mode);
      // Stays as constructed when nothing is thrown, and the checks below then expect number 0 and
      // an empty Link.
      platform::TrappedError refused;
      try {
        use.touch(dir / "shared/MODUSER.DAT");
      } catch (const platform::TrappedError& e) {
        refused = e;
      }
      EXPECT_EQ(refused.Number, c.followed ? 0 : 70);
      // The error names the link that was refused, not the file it points to.
      EXPECT_EQ(refused.Link, c.followed ? "" : dir / "shared/MODUSER.DAT");
      // RewriteInPlace counts as a writer here, as "Rew" already differs from "Rea". A reader
      // leaves the target alone whether the link is followed or not.
      if (std::string_view(use.name).rfind("Read", 0) != 0) {
        EXPECT_EQ(Get(dir / "precious") != "not the door's", c.followed);
      }
      // Even ReplaceWhole has to put the new file where the link points and leave the link in
      // place.
      EXPECT_TRUE(fs::is_symlink(dir.Path / "shared/MODUSER.DAT"));
    }
  }
}

TEST(PlantedLinks, AnyLinkOnTheWayCountsAndChainsAreFollowedLinkByLink) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: links owned by another user";
  struct Case {
    const char* what;
    std::function<std::string(const TempDir&)> plant;  // the path to write
    int16_t number;
    // Cases with three initialisers keep this default; it is looked at only when number is 0.
    const char* written = "elsewhere/DOOR.SYS";  // what then holds the new content
  };
  const std::vector<Case> kCases = {
      {"a node directory linked by another user",
       [](const TempDir& d) {
         // The link is a directory in the middle of the path, and the last part is an ordinary
         // file, so checking the last part alone would miss it.
         Plant(d / "node1", d / "elsewhere", kNobody);
         return d / "node1/DOOR.SYS";
       },
       70},
      {"root's link to another user's link",
       [](const TempDir& d) {
         Plant(d / "theirs", d / "elsewhere/DOOR.SYS", kNobody);
         // The first link is root's in root's directory and passes; the 70 comes from the second
         // one, which it leads to.
         Plant(d / "DOOR.SYS", "theirs", 0);
         return d / "DOOR.SYS";
       },
       70},
      {"root's relative link through .. into a directory",
       [](const TempDir& d) {
         fs::create_directories(d.Path / "node1");
         // A relative target counts from the link's own directory: node1/../elsewhere/./DOOR.SYS
         // is elsewhere/DOOR.SYS.
         Plant(d / "node1/DOOR.SYS", "../elsewhere/./DOOR.SYS", 0);
         return d / "node1/DOOR.SYS";
       },
       0},
      {"root's dangling link: the file is made where it points",
       [](const TempDir& d) {
         Plant(d / "DOOR.SYS", d / "elsewhere/new.sys", 0);
         return d / "DOOR.SYS";
       },
       0, "elsewhere/new.sys"},
      {"a link to itself",
       [](const TempDir& d) {
         // The owner is acceptable, so the refusal is not 70: the chain never reaches a file and
         // ends as 75.
         Plant(d / "DOOR.SYS", d / "DOOR.SYS", 0);
         return d / "DOOR.SYS";
       },
       75},
      {"a file where a directory should be",
       [](const TempDir& d) { return d / "elsewhere/DOOR.SYS/x"; }, 76},
      {"a directory that is not there", [](const TempDir& d) { return d / "gone/DOOR.SYS"; }, 76},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::create_directories(dir.Path / "elsewhere");
    Put(dir / "elsewhere/DOOR.SYS", "old");
    const std::string path = c.plant(dir);
    EXPECT_EQ(ErrorOf([&] { platform::RewriteInPlace(path, "new"); }), c.number);
    if (c.number != 0) {
      EXPECT_EQ(Get(dir / "elsewhere/DOOR.SYS"), "old");
    } else {
      EXPECT_EQ(Get(dir / c.written), "new");
    }
  }
  TempDir dir;
  fs::create_directories(dir.Path / "elsewhere");
  // The counterpart of the first case: a directory link in mid-path is followed when root owns it,
  // and the missing DOOR.SYS is created behind it.
  Plant(dir / "node1", "elsewhere", 0);
  platform::RewriteInPlace(dir / "node1/DOOR.SYS", "through root's link");
  EXPECT_EQ(Get(dir / "elsewhere/DOOR.SYS"), "through root's link");
}

TEST(PlantedLinks, ADoorRunAsAnotherUserFollowsItsOwnRootsAndTheDirectoryOwnersLinks) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the door's side as nobody";
  TempDir dir;
  // The part run as kNobody must be able to pass through this directory to reach the links.
  fs::permissions(dir.Path, fs::perms(0755));
  fs::create_directory(dir.Path / "node");
  fs::create_directory(dir.Path / "open");
  fs::permissions(dir.Path / "open", fs::perms(0777));
  Put(dir / "node/target", "old");
  ASSERT_EQ(chown((dir / "node").c_str(), kNobody, kNobody), 0);
  // The target is kNobody's own, so file permissions do not stop the write and a 70 can only come
  // from the rule for links.
  ASSERT_EQ(chown((dir / "node/target").c_str(), kNobody, kNobody), 0);
  const struct {
    const char* what;
    const char* link;
    uid_t owner;
    int number;
  } kCases[] = {{"its own link in root's directory", "mine", kNobody, 0},
                {"root's link", "roots", 0, 0},
                {"a third user's", "third", 1234, 70},
                {"its own link where anyone may write", "open/mine", kNobody, 70}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string link = dir / c.link;
    Plant(link, dir / "node/target", c.owner);
    // Only the write runs as kNobody; the test stays root, which Plant needs to give the next link
    // its owner.
    EXPECT_EQ(
        testing_support::RunAs(kNobody, kNobody,
                               [&] { return ErrorOf([&] { platform::WriteAt(link, 0, "n"); }); }),
        c.number);
  }
  // WriteAt puts one byte at offset 0 and does not truncate, so "old" becomes "nld"; both followed
  // links write the same byte.
  EXPECT_EQ(Get(dir / "node/target"), "nld");
}

TEST(RequireWritable, AsksNowWhatTheWriteAtTheEndWouldMeet) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the door's side as nobody";
  TempDir dir;
  fs::permissions(dir.Path, fs::perms(0755));
  Put(dir / "roots", "read by all, written by root");
  Put(dir / "mine", "nobody's");
  ASSERT_EQ(chown((dir / "mine").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0666), 0);
  const struct {
    const char* name;
    int number;
  } kCases[] = {{"roots", 70}, {"mine", 0}, {"missing", 0}, {"fifo", 75}};
  // A missing file passes with 0, while an existing one must be a regular file that kNobody may
  // write.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / c.name;
    EXPECT_EQ(
        testing_support::RunAs(kNobody, kNobody,
                               [&] { return ErrorOf([&] { platform::RequireWritable(path); }); }),
        c.number);
  }
  // The question must leave no trace: a check that truncated the file or wrote to it would show
  // here, above all in "mine", where writing is allowed.
  EXPECT_EQ(Get(dir / "roots"), "read by all, written by root");
  EXPECT_EQ(Get(dir / "mine"), "nobody's");
}

}  // namespace
