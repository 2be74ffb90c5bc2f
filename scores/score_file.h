// The score file on disk, melodarc.scores in the door's directory, shared by every node.
// Every look at it and every change is made holding the lock of melodarc.scores.lock
// (platform::LockFile: waited for two seconds at most), and every change replaces the
// file whole, so that nodes finishing at once never lose a game and a reader never sees
// half a file.
// A file that does not parse, or has outgrown its limit, is renamed aside, never emptied,
// and a new one begun.
#pragma once
#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "scores/score_record.h"

namespace scores {

constexpr const char* kScoreFileName = "melodarc.scores";
constexpr const char* kScoreLockName = "melodarc.scores.lock";

// A file larger than this is set aside unread, as a damaged one is, and a new one begun.
constexpr uint64_t kLargestScoreFile = uint64_t{48} << 20;

// Where a damaged or outgrown score file went and why; empty when it was neither.
struct DamagedScores {
  std::string SetAsideAs;  // the path it was renamed to
  int64_t Line = 0;        // the first line that does not parse; 0 when Outgrown
  bool Outgrown = false;   // larger than kLargestScoreFile
  std::string Problem;
};
// "melodarc.scores line 7 (the node is not ...): kept as melodarc.scores.damaged-..."
// or "melodarc.scores (larger than the 48 MiB ...): kept as ..."
std::string DamageReport(const DamagedScores& damaged);

struct ScoresRead {
  ScoreFileText Text;  // empty when the file was missing or damaged
  DamagedScores Damaged;
};
// The file's records (a damaged file set aside). Throws TrappedError: 70 when the lock
// is not had within its wait, the errno's number when a file cannot be read or renamed.
ScoresRead ReadScores(const std::string& dir, const platform::LocalTime& now);

struct ScoreAdded {
  bool BeatsMonthsBest = false;  // BeatsMonthsBest of the game against those before it
  double MonthTotal = 0;         // the caller's total for the month, this game included
  DamagedScores Damaged;
};
// Adds one game to its caller's line of the month. A new file (or one begun after a
// damaged one) starts with the header of a period beginning at the game. Throws
// TrappedError as ReadScores does.
ScoreAdded AddScore(const std::string& dir, const GameResult& game);

struct ScoresReset {
  std::string ArchivedAs;  // the old file's new name; empty when it held no game
  DamagedScores Damaged;
};
// Keeps the file as melodarc.scores.YYYYMMDD-YYYYMMDD (the period's first and last day)
// and begins a new period now. A file without a record is not kept.
ScoresReset ResetScores(const std::string& dir, const platform::LocalTime& now);

}  // namespace scores
