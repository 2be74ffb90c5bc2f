/*
 * Reads, extends and restarts the score file that several nodes share. ReadScores, AddScore and
 * ResetScores each take the lock first, load through LoadLocked and hold the lock until they
 * return. A file that is too large or does not parse is renamed during the load, so even a read
 * can move it; the operation then goes on with no records and hands the damage back for
 * DamageReport to put in words. Changes replace the file whole.
 */
#include "scores/score_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/descriptor.h"
#include "platform/exits.h"
#include "platform/files/file_lock.h"
#include "platform/files/files.h"
#include "platform/numbers.h"
#include "scores/standings.h"

namespace scores {

namespace {

std::string InDir(const std::string& dir, const char* name) {
  return (dir.empty() || dir == ".") ? std::string(name) : dir + "/" + name;
}

// Must directly follow the failed call, before anything else can change errno.
[[noreturn]] void FailWithErrno(const std::string& path) {
  platform::FileErrorTrap(platform::ErrorNumberFromErrno(errno, path), path);
}

// The lock is held while the descriptor is open.
platform::OwnedFd LockScores(const std::string& dir) {
  platform::Clock clock;
  return platform::LockFile(clock, InDir(dir, kScoreLockName));
}

// lstat does not follow links, so a symbolic link whose target is gone still counts as a taken
// name.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// path, or path.2, path.3 ... : the first name not taken.
std::string FreeName(const std::string& path) {
  // rename would replace a file already at the new name, so an untaken one is looked for: path,
  // then path.2, path.3. The callers hold the score lock between this look and the use of the
  // name.
  if (!Exists(path)) return path;
  for (int n = 2;; ++n)
    if (!Exists(path + "." + std::to_string(n))) return path + "." + std::to_string(n);
}

void RenameOrFail(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) FailWithErrno(from);
}

// 2026-12-22 10:05:00 gives "20261222-100500" with the time and "20261222" without.
std::string Compact(const platform::LocalTime& t, bool with_time) {
  using platform::ZeroPadded;
  std::string text = ZeroPadded(t.Year, 4) + ZeroPadded(t.Month, 2) + ZeroPadded(t.Day, 2);
  if (with_time)
    text += "-" + ZeroPadded(t.Hour, 2) + ZeroPadded(t.Minute, 2) + ZeroPadded(t.Second, 2);
  return text;
}

struct Loaded {
  ScoreFileText Text;
  DamagedScores Damaged;
};

void SetAside(const std::string& path, const platform::LocalTime& now, Loaded& loaded) {
  loaded.Damaged.SetAsideAs = FreeName(path + ".damaged-" + Compact(now, true));
  RenameOrFail(path, loaded.Damaged.SetAsideAs);
  // Drops what was parsed before the fault, so the caller starts from no records. LoadLocked must
  // copy the line and problem into Damaged before this.
  loaded.Text = {};
}

// With the lock held: the file as it is, or set aside when it does not parse or has
// outgrown its limit (it is not read then).
Loaded LoadLocked(const std::string& dir, const platform::LocalTime& now) {
  const std::string path = InDir(dir, kScoreFileName);
  Loaded loaded;
  if (!Exists(path)) return loaded;
  if (platform::FileSize(path) > kLargestScoreFile) {
    loaded.Damaged.Outgrown = true;
    loaded.Damaged.Problem = "larger than the " + std::to_string(kLargestScoreFile >> 20) +
                             " MiB a score file may grow to";
    SetAside(path, now, loaded);
    return loaded;
  }
  loaded.Text = ParseScoreFile(platform::ReadWholeFile(path));
  if (loaded.Text.BadLine == 0) return loaded;
  loaded.Damaged.Line = loaded.Text.BadLine;
  loaded.Damaged.Problem = loaded.Text.Problem;
  SetAside(path, now, loaded);
  return loaded;
}

}  // namespace

// An outgrown file was not parsed, so its report names no line.
std::string DamageReport(const DamagedScores& damaged) {
  const std::string where =
      damaged.Outgrown ? std::string() : " line " + std::to_string(damaged.Line);
  return std::string(kScoreFileName) + where + " (" + damaged.Problem + "): kept as " +
         damaged.SetAsideAs + ", a new score file begun";
}

ScoresRead ReadScores(const std::string& dir, const platform::LocalTime& now) {
  const platform::OwnedFd lock = LockScores(dir);
  Loaded loaded = LoadLocked(dir, now);
  return {std::move(loaded.Text), std::move(loaded.Damaged)};
}

ScoreAdded AddScore(const std::string& dir, const GameResult& game) {
  const platform::OwnedFd lock = LockScores(dir);
  // The game's own time also dates the name of a damaged file set aside here.
  Loaded loaded = LoadLocked(dir, game.When);
  const GameAdded line = AddGame(loaded.Text, game);
  ScoreAdded added;
  added.MonthTotal = line.Record.Credits;
  added.BeatsMonthsBest = BeatsMonthsBest(loaded.Text.Records, game, added.MonthTotal);
  added.Damaged = std::move(loaded.Damaged);
  // Still under the lock taken before the load, so no other node's game can come between and be
  // lost.
  platform::ReplaceWhole(InDir(dir, kScoreFileName), line.Bytes);
  return added;
}

ScoresReset ResetScores(const std::string& dir, const platform::LocalTime& now) {
  const platform::OwnedFd lock = LockScores(dir);
  Loaded loaded = LoadLocked(dir, now);
  ScoresReset reset;
  reset.Damaged = std::move(loaded.Damaged);
  const std::string path = InDir(dir, kScoreFileName);
  // Without records nothing is archived and ArchivedAs stays empty, but the file still gets a
  // fresh header below.
  if (!loaded.Text.Records.empty()) {
    const platform::LocalTime first =
        loaded.Text.Since ? *loaded.Text.Since : FirstMonth(loaded.Text.Records);
    // Records from 2026-12-01 reset on 2026-12-22 are kept under the suffix ".20261201-20261222";
    // a second archive with the same dates gets ".2" after it.
    reset.ArchivedAs = FreeName(path + "." + Compact(first, false) + "-" + Compact(now, false));
    // A link, not a rename: the score file is never missing, and the new period replaces
    // it whole below.
    if (::link(path.c_str(), reset.ArchivedAs.c_str()) != 0) FailWithErrno(reset.ArchivedAs);
  }
  platform::ReplaceWhole(path, ScoreFileHeader(now));
  return reset;
}

}  // namespace scores
