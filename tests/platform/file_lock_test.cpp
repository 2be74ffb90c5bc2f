#include "platform/files/file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/descriptor.h"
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

// The song editor's wait: a signal or its terminal's hang-up ends it at once, keys typed
// ahead do not, and a wait that lasts is told of once.
TEST(LockFile, AWaitThatWatchesSignalsAndATerminalEndsAtEitherAndIsToldOfOnce) {
  enum class Fd { Quiet, Readable, HungUp };
  enum class Ends { Stopped, Locked, TimedOut };
  struct Case {
    const char* what;
    Fd signal, terminal;
    bool release_at_notice;
    Ends ends;
    int notices;
    int64_t waited_ms;
  };
  const Case kCases[] = {
      {"a signal came", Fd::Readable, Fd::Quiet, false, Ends::Stopped, 0, 0},
      {"the terminal hung up", Fd::Quiet, Fd::HungUp, false, Ends::Stopped, 0, 0},
      {"keys typed ahead", Fd::Quiet, Fd::Readable, false, Ends::TimedOut, 1, kLockWaitMs},
      {"the holder lets go at the notice", Fd::Quiet, Fd::Quiet, true, Ends::Locked, 1,
       kLockNoticeMs + kLockRetryMs},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir / "music.lck";
    OwnedFd other(::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644));
    ASSERT_EQ(::flock(other.Get(), LOCK_EX), 0);
    int signal_pipe[2], terminal_pipe[2];
    ASSERT_EQ(::pipe(signal_pipe), 0);
    ASSERT_EQ(::pipe(terminal_pipe), 0);
    OwnedFd signal_in(signal_pipe[0]), signal_out(signal_pipe[1]);
    OwnedFd terminal_in(terminal_pipe[0]), terminal_out(terminal_pipe[1]);
    auto make = [](Fd how, OwnedFd& out) {
      if (how == Fd::Readable) {
        ASSERT_TRUE(WriteAll(out.Get(), "x"));
      } else if (how == Fd::HungUp) {
        out.Reset();
      }
    };
    make(c.signal, signal_out);
    make(c.terminal, terminal_out);
    int notices = 0;
    const LockWait wait{signal_in.Get(), terminal_in.Get(), [&] {
                          ++notices;
                          if (c.release_at_notice) other.Reset();
                        }};
    Clock clock = ManualClock(2026, 12, 22, 10, 0, 0);
    Ends ended = Ends::TimedOut;
    try {
      ended = LockFile(clock, path, wait).IsOpen() ? Ends::Locked : Ends::Stopped;
    } catch (const TrappedError& e) {
      EXPECT_EQ(e.Number, 70);
    }
    EXPECT_EQ(ended, c.ends);
    EXPECT_EQ(notices, c.notices);
    EXPECT_EQ(MonotonicMs(clock), c.waited_ms) << "pauses of the manual clock";
  }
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
