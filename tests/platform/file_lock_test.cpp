#include "platform/files/file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/exits.h"
#include "tests/support/file_faults.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using testing_support::TempDir;

// Whether another open of the file (another process's, as flock sees it) gets the lock now.
bool OthersMayLock(const std::string& path) {
  const OwnedFd other(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  return other.IsOpen() && ::flock(other.Get(), LOCK_EX | LOCK_NB) == 0;
}

int16_t ErrorOf(Clock& clock, const std::string& path) {
  try {
    LockFile(clock, path);
  } catch (const TrappedError& e) {
    return e.Number;
  }
  return 0;
}

TEST(LockFile, HeldWhileItsDescriptorIsOpenAndTakenWithoutWaitingWhenFree) {
  TempDir dir;
  const std::string path = dir / "music.lck";
  Clock clock = ManualClock(2026, 12, 22, 10, 0, 0);
  {
    const OwnedFd lock = LockFile(clock, path);
    EXPECT_TRUE(lock.IsOpen());
    EXPECT_EQ(MonotonicMs(clock), 0) << "no wait for a free lock";
    EXPECT_FALSE(OthersMayLock(path));
  }
  EXPECT_TRUE(OthersMayLock(path)) << "released with the descriptor";
  const OwnedFd again = LockFile(clock, path);  // the file left from before serves again
  EXPECT_TRUE(again.IsOpen());
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
}

TEST(LockFile, AnotherHolderIsWaitedForTwoSecondsThenPermissionDenied) {
  TempDir dir;
  const std::string path = dir / "melodarc.scores.lock";
  const OwnedFd other(::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644));
  ASSERT_EQ(::flock(other.Get(), LOCK_EX), 0);
  // A manual clock moves on by each pause: the waits are counted, none is slept.
  Clock clock = ManualClock(2026, 12, 22, 10, 0, 0);
  EXPECT_EQ(ErrorOf(clock, path), 70);
  EXPECT_EQ(MonotonicMs(clock), kLockWaitMs) << "1000 pauses of 2 ms, and no more";
}

TEST(LockFile, ALockFileThatCannotBeOpenedGivesItsErrorNumberWithoutWaiting) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: a link owned by another user";
  TempDir dir;
  std::filesystem::create_directory(dir.Path / "dir.lck");
  ASSERT_EQ(::mkfifo((dir / "fifo.lck").c_str(), 0644), 0);  // nobody at its other end
  ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (dir / "link.lck").c_str()), 0);
  ASSERT_EQ(::lchown((dir / "link.lck").c_str(), testing_support::kNobody, 0), 0);
  struct Case {
    const char* name;
    int16_t number;
  };
  const Case kCases[] = {
      {"missing/music.lck", 76},  // a directory of the path is missing
      {"dir.lck", 75},            // EISDIR
      {"fifo.lck", 75},           // a FIFO is no lock file, and is never waited on
      {"link.lck", 70},           // another user's link in root's directory
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Clock clock = ManualClock(2026, 12, 22, 10, 0, 0);
    EXPECT_EQ(ErrorOf(clock, dir / c.name), c.number);
    EXPECT_EQ(MonotonicMs(clock), 0);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
}

}  // namespace
}  // namespace platform
