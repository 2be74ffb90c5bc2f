// The score file's text: one finished game a line, comment lines beginning with "#",
// written aligned for a sysop's eyes and read back strictly.
//
//   # Melodarc scores since 2026-12-01 00:00:00
//   # date     time      node played  named        credits  caller
//   2026-12-22 10:05:00     1      5      3            +30  Jane Caller
//
// Fields are separated by blanks; the caller's name is the rest of the line.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace game {

struct ScoreRecord {
  platform::LocalTime When;  // when the game finished
  int16_t Node = 0;
  int32_t SongsPlayed = 0;  // songs whose wager was settled
  int32_t SongsNamed = 0;
  double Credits = 0;  // won (positive) or lost (negative) in the game
  std::string Caller;
};

// "2026-12-22 10:05:00".
std::string DateTimeText(const platform::LocalTime& t);
// Reads DateTimeText's form strictly: a real calendar date, hours 00-23.
std::optional<platform::LocalTime> ReadDateTime(std::string_view text);
// Credits exactly as they are summed: a sign, then the shortest decimal that reads back
// to the same value ("+30", "-2.5", "+0").
std::string CreditsText(double credits);
std::optional<double> ReadCredits(std::string_view text);
// The name as the files hold it: blanks trimmed, control characters as "?", at most
// kLongestCaller bytes, "(unknown)" when nothing is left.
constexpr size_t kLongestCaller = 60;
std::string CallerForFiles(std::string_view name);

// The two comment lines a score file starts with, CR LF ended.
std::string ScoreFileHeader(const platform::LocalTime& since);
// One record as a line, CR LF ended.
std::string ScoreLine(const ScoreRecord& record);

struct ScoreFileText {
  std::optional<platform::LocalTime> Since;  // from the header, when it has one
  std::vector<ScoreRecord> Records;
  // Set when a line is not a record, a comment or empty: the file is damaged.
  int64_t BadLine = 0;  // 1-based
  std::string Problem;
};
// LF or CR LF line ends; a last line without an end counts.
ScoreFileText ParseScoreFile(std::string_view bytes);

}  // namespace game
