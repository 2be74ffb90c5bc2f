// melodarc.scores on disk: nodes finishing at once, a damaged file, a new period, a lock
// held by another node.
#include "scores/score_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/descriptor.h"
#include "platform/exits.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace scores {
namespace {

using testing_support::Get;
using testing_support::Put;
using testing_support::TempDir;

// A fixed time makes the dated file names and headers predictable: 2026-12-22 10:05:00 becomes the
// suffix 20261222-100500.
const platform::LocalTime kNow{2026, 12, 22, 10, 5, 0};

GameResult Game(const std::string& caller, double credits) {
  return {.When = kNow,
          .Node = 1,
          .SongsPlayed = 2,
          .SongsNamed = 1,
          .Credits = credits,
          .Caller = caller};
}

std::vector<std::string> DirectoryNames(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path))
    names.push_back(entry.path().filename().string());
  // A directory iterator returns names in no set order, so they are sorted before being compared.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ScoreFileOnDisk, NodesFinishingAtOnceLoseNoGame) {
  TempDir dir;
  // Eight processes each add 25 games to the same file. If two of them read the same text before
  // either wrote, one game would vanish from the totals checked below.
  constexpr int kNodes = 8, kGames = 25;
  std::vector<pid_t> children;
  for (int node = 0; node < kNodes; ++node) {
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    // A failed save is counted and reported through the exit status, because a gtest failure
    // recorded in the child would not reach the parent.
    if (child == 0) {
      int failures = 0;
      for (int game = 0; game < kGames; ++game) {
        try {
          AddScore(dir.Path.string(), Game("node" + std::to_string(node), game));
        } catch (...) {
          ++failures;
        }
      }
      ::_exit(failures == 0 ? 0 : 1);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const ScoreFileText file = ParseScoreFile(Get(dir / kScoreFileName));
  ASSERT_EQ(file.BadLine, 0) << file.Problem;
  // Every node's caller with all of its games: 0 + 1 + ... + 24 credits.
  ASSERT_EQ(file.Records.size(), size_t{kNodes});
  // Games of one caller add up in a single record: 25 games, 2 * 25 = 50 songs and 25 * 24 / 2 =
  // 300 credits. A lost update would leave a smaller figure.
  for (const ScoreRecord& r : file.Records) {
    SCOPED_TRACE(r.Caller);
    EXPECT_EQ(r.Games, kGames);
    EXPECT_EQ(r.SongsPlayed, 2 * kGames);
    EXPECT_EQ(r.Credits, kGames * (kGames - 1) / 2);
  }
  // No temporary file left behind.
  EXPECT_EQ(DirectoryNames(dir), (std::vector<std::string>{kScoreFileName, kScoreLockName}));
}

TEST(ScoreFileOnDisk, ADamagedFileIsKeptAsideAndANewOneBegun) {
  TempDir dir;
  const std::string damaged = ScoreFileHeader({2026, 12, 1, 0, 0, 0}) +
                              "2026-12 2026-12-02 12:00:00 1 1 2 1 +5 Ann\r\n" +
                              "2026-12 2026-12-02 12:00:00 1 x\r\n";
  Put(dir / kScoreFileName, damaged);
  const ScoreAdded added = AddScore(dir.Path.string(), Game("Bob", 7));
  const std::string aside = dir / "melodarc.scores.damaged-20261222-100500";
  EXPECT_EQ(added.Damaged.SetAsideAs, aside);
  EXPECT_EQ(added.Damaged.Line, 4);
  // The file is kept byte for byte, good lines included, and nothing is carried over: the new file
  // holds Bob alone, without Ann's earlier game.
  EXPECT_EQ(Get(aside), damaged);
  EXPECT_EQ(
      Get(dir / kScoreFileName),
      ScoreFileHeader(kNow) +
          "2026-12  2026-12-22 10:05:00     1      1      2      1      0             +7  Bob\r\n");
  EXPECT_TRUE(added.BeatsMonthsBest);  // against the new file's games: none
  EXPECT_NE(DamageReport(added.Damaged).find("line 4"), std::string::npos);

  // Damaged again within the same second: a name of its own, the first kept.
  Put(dir / kScoreFileName, "junk\n");
  // Reading sets a damaged file aside just as adding a score does. The time passed in forms the
  // name, so the same kNow leads to the same name and forces the .2 suffix.
  const ScoresRead read = ReadScores(dir.Path.string(), kNow);
  EXPECT_EQ(read.Damaged.SetAsideAs, aside + ".2");
  EXPECT_EQ(Get(aside + ".2"), "junk\n");
  EXPECT_EQ(Get(aside), damaged);
  EXPECT_TRUE(read.Text.Records.empty());
}

// A file past its limit is set aside unread, its bytes kept, and the game begins a new
// one; from then on every game is recorded again.
TEST(ScoreFileOnDisk, AnOutgrownFileIsKeptAsideAndANewOneBegun) {
  TempDir dir;
  const std::string path = dir / kScoreFileName;
  Put(path, ScoreFileHeader({2026, 1, 1, 0, 0, 0}));
  // truncate extends the file to one byte past the limit without writing the data, so the test
  // needs little disk space for a file this large.
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kLargestScoreFile + 1)), 0);  // sparse
  const ScoreAdded added = AddScore(dir.Path.string(), Game("Bob", 7));
  const std::string aside = dir / "melodarc.scores.damaged-20261222-100500";
  EXPECT_EQ(added.Damaged.SetAsideAs, aside);
  EXPECT_TRUE(added.Damaged.Outgrown);
  EXPECT_EQ(std::filesystem::file_size(aside), kLargestScoreFile + 1);
  EXPECT_TRUE(Get(aside).starts_with(ScoreFileHeader({2026, 1, 1, 0, 0, 0})));
  EXPECT_EQ(
      Get(path),
      ScoreFileHeader(kNow) +
          "2026-12  2026-12-22 10:05:00     1      1      2      1      0             +7  Bob\r\n");
  EXPECT_EQ(DamageReport(added.Damaged),
            "melodarc.scores (larger than the 48 MiB a score file may grow to): kept as " + aside +
                ", a new score file begun");
  // The new file is accepted on the next game, so nothing is set aside, and Bob's 7 and 1 credits
  // add up to 8 in one record.
  EXPECT_TRUE(AddScore(dir.Path.string(), Game("Bob", 1)).Damaged.SetAsideAs.empty());
  EXPECT_EQ(ParseScoreFile(Get(path)).Records.at(0).Credits, 8);
}

TEST(ScoreFileOnDisk, AResetKeepsThePeriodAndBeginsANewOne) {
  TempDir dir;
  const std::string path = dir / kScoreFileName;
  GameResult first = Game("Ann", 5);
  // The first game begins the file, so its date becomes the start of the period and later the
  // first half of the archive's name; the time of the reset gives the second half.
  first.When = {2026, 12, 1, 9, 0, 0};
  AddScore(dir.Path.string(), first);
  // The note is added behind the program's back, and the next AddScore must carry it through its
  // rewrite.
  Put(path, Get(path) + "# a note of the sysop's\r\n");
  AddScore(dir.Path.string(), Game("Bob", -3));
  const std::string before = Get(path);
  EXPECT_NE(before.find("# a note of the sysop's\r\n"), std::string::npos);  // kept as written

  const ScoresReset reset = ResetScores(dir.Path.string(), kNow);
  EXPECT_EQ(reset.ArchivedAs, dir / "melodarc.scores.20261201-20261222");
  // The archive holds the whole old text, the note included, and the score file is left with a
  // bare header dated at the reset.
  EXPECT_EQ(Get(reset.ArchivedAs), before);
  EXPECT_EQ(Get(path), ScoreFileHeader(kNow));
  // A second reset the same day has nothing to keep.
  EXPECT_EQ(ResetScores(dir.Path.string(), kNow).ArchivedAs, "");
  AddScore(dir.Path.string(), Game("Ann", 1));
  // With a game recorded since the reset there is something to keep again. The period now starts
  // and ends on the 22nd, so the name differs from the first archive's, which stays untouched.
  const ScoresReset again = ResetScores(dir.Path.string(), kNow);
  EXPECT_EQ(again.ArchivedAs, dir / "melodarc.scores.20261222-20261222");  // the new period's
  EXPECT_EQ(Get(reset.ArchivedAs), before);
}

TEST(ScoreFileOnDisk, ALockHeldTooLongFailsWithPermissionDenied) {
  TempDir dir;
  // This first game also creates the lock file, which the open below relies on, as it does not
  // pass O_CREAT.
  AddScore(dir.Path.string(), Game("Ann", 5));
  const std::string before = Get(dir / kScoreFileName);
  // Another node holding the lock: flock's locks belong to each open of the file.
  const platform::OwnedFd other(::open((dir / kScoreLockName).c_str(), O_RDONLY | O_CLOEXEC));
  // An exclusive flock works on a descriptor opened for reading, and it lasts until the descriptor
  // is closed, here at the end of the test.
  ASSERT_EQ(::flock(other.Get(), LOCK_EX), 0);
  try {
    // AddScore must give up with a trapped error instead of waiting forever or writing without the
    // lock. The comparison at the end shows that Bob's game left no trace in the file.
    AddScore(dir.Path.string(), Game("Bob", 7));
    ADD_FAILURE() << "no failure";
  } catch (const platform::TrappedError& error) {
    EXPECT_EQ(error.Number, 70);
  }
  EXPECT_EQ(Get(dir / kScoreFileName), before);
}

TEST(ScoreFileOnDisk, TheMonthsBestAsGamesArrive) {
  TempDir dir;
  const std::string at = dir.Path.string();
  // With no earlier game in the month there is nothing to beat, so the first score counts as the
  // best.
  EXPECT_TRUE(AddScore(at, Game("Ann", 30)).BeatsMonthsBest);
  EXPECT_FALSE(AddScore(at, Game("Bob", 20)).BeatsMonthsBest);
  // What is compared is the caller's total for the month, not the single game. Bob and bob are one
  // caller, so 20 + 20 = 40 passes Ann's 30, although neither game does alone.
  const ScoreAdded second = AddScore(at, Game("bob", 20));
  EXPECT_TRUE(second.BeatsMonthsBest);
  EXPECT_EQ(second.MonthTotal, 40);
}

}  // namespace
}  // namespace scores
