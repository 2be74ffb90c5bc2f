// The score file's text: one line for each caller and month, the figures of all the
// caller's games of that month, and comment lines beginning with "#". Written aligned
// for a sysop's eyes and read back strictly.
//
//   # Melodarc scores since 2026-12-01 00:00:00
//   # month  last game           node  games played  named  sight        credits  caller
//   2026-12  2026-12-22 10:05:00     1      3     12      7      4            +30  Jane Caller
//
// Fields are separated by blanks; the caller's name is the rest of the line. "sight"
// counts the songs played by sight (the tune shown as a piano roll, not heard); a line
// without it (the files before it was kept) reads as none, since credits always begin
// with their sign. The file
// holds a line per caller and month, however many games they play: its size is bounded
// by the callers, never by the calls (melodarc.log lists the calls).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace scores {

// One call's game: what the game log writes and what is added to the caller's line.
struct GameResult {
  platform::LocalTime When;  // when the call ended
  int16_t Node = 0;
  int32_t SongsPlayed = 0;  // songs whose wager was settled
  int32_t SongsNamed = 0;
  int32_t SongsBySight = 0;  // of the songs played, those whose tune the caller saw
  double Credits = 0;        // won (positive) or lost (negative)
  std::string Caller;
};

// One caller's games of one month.
struct ScoreRecord {
  int Year = 0, Month = 0;
  platform::LocalTime LastGame;  // when the latest of them ended
  int16_t Node = 0;              // the node of the latest
  int64_t Games = 0;
  int64_t SongsPlayed = 0;
  int64_t SongsNamed = 0;
  int64_t SongsBySight = 0;
  double Credits = 0;
  std::string Caller;  // as the latest game spelt it
};

// "2026-12-22 10:05:00".
std::string DateTimeText(const platform::LocalTime& t);
// Reads DateTimeText's form strictly: a real calendar date, hours 00-23.
std::optional<platform::LocalTime> ReadDateTime(std::string_view text);
// Credits exactly as they are summed: a sign, then the shortest decimal that reads back
// to the same value ("+30", "-2.5", "+0").
std::string CreditsText(double credits);
std::optional<double> ReadCredits(std::string_view text);
// The name as the files hold it: blanks trimmed, control characters (0x9B too, the
// 8-bit CSI) as "?", at most kLongestCaller bytes, "(unknown)" when nothing is left.
constexpr size_t kLongestCaller = 60;
std::string CallerForFiles(std::string_view name);
// Callers are one when their names differ only in the letter case of a-z.
std::string CallerKey(std::string_view caller);

// The two comment lines a score file starts with, CR LF ended.
std::string ScoreFileHeader(const platform::LocalTime& since);
// One record as a line, without its line end.
std::string ScoreLine(const ScoreRecord& record);

struct ScoreFileText {
  std::optional<platform::LocalTime> Since;  // from the header, when it has one
  std::vector<ScoreRecord> Records;
  std::vector<std::string> Lines;   // every line as read, without its end
  std::vector<size_t> RecordLines;  // the index in Lines of each record
  // Set when a line is not a record, a comment or empty, or a second line of one caller
  // and month: the file is damaged, and Records and Lines are empty.
  int64_t BadLine = 0;  // 1-based
  std::string Problem;
};
// LF or CR LF line ends; a last line without an end counts.
ScoreFileText ParseScoreFile(std::string_view bytes);

// The game added to its caller's line of its month (a new line at the end when there
// is none); every other line stays as it was. The file's bytes, CR LF ended, and the
// record as it now stands.
struct GameAdded {
  std::string Bytes;
  ScoreRecord Record;
};
GameAdded AddGame(const ScoreFileText& file, const GameResult& game);

}  // namespace scores
