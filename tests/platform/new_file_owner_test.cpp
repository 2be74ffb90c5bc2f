// Root's files in another user's directory: each file the door makes there is the
// directory owner's, whichever writer makes it; a file that was there keeps its owner.
#include "platform/files/new_file_owner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/clock.h"
#include "platform/files/file_lock.h"
#include "platform/files/files.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using testing_support::TempDir;

constexpr uid_t kOther = 65534;  // nobody
constexpr gid_t kOtherGroup = 65534;

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

TEST(NewFileOwner, RootsNewFilesInAnotherUsersDirectoryAreThatUsers) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  TempDir dir;
  const std::string door_dir = dir / "door";
  ASSERT_EQ(::mkdir(door_dir.c_str(), 0755), 0);
  ASSERT_EQ(::chown(door_dir.c_str(), kOther, kOtherGroup), 0);
  Clock clock = ManualClock(2026, 12, 22, 10, 0, 0);
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
  };
  const Case kCases[] = {
      {"melodarc.log", [](const std::string& p) { AppendLine(p, "a line\r\n"); }},
      {"melodarc.scores", [](const std::string& p) { ReplaceWhole(p, "# scores\r\n"); }},
      {"melodarc.scores.lock", [&](const std::string& p) { LockFile(clock, p); }},
      {"node1/MODUSER.DAT",
       [](const std::string& p) { ReplaceWhole(p, " 0\r\n", {.MakeDirectory = true}); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = door_dir + "/" + c.name;
    c.make(path);
    EXPECT_EQ(StatOf(path).st_uid, kOther);
    EXPECT_EQ(StatOf(path).st_gid, kOtherGroup);
  }
  EXPECT_EQ(StatOf(door_dir + "/node1").st_uid, kOther);

  // A file that was there keeps its owner: root's log stays root's.
  const std::string old_log = door_dir + "/KARVEL.ERR";
  testing_support::Put(old_log, "old\r\n");
  AppendLine(old_log, "new\r\n");
  EXPECT_EQ(StatOf(old_log).st_uid, 0u);
  EXPECT_EQ(testing_support::Get(old_log), "old\r\nnew\r\n");
}

TEST(NewFileOwner, InRootsOwnDirectoryNothingChanges) {
  TempDir dir;  // this user's own
  const std::string path = dir / "melodarc.log";
  AppendLine(path, "a line\r\n");
  EXPECT_EQ(StatOf(path).st_uid, ::geteuid());
  EXPECT_EQ(StatOf(path).st_gid, ::getegid());
}

}  // namespace
}  // namespace platform
