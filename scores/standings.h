// The hall of fame's figures: each caller's months of a period summed, and the two
// rankings, best total winnings and most songs named.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "scores/score_record.h"

namespace scores {

// Which games count: those of the calendar month of a date, or every one in the file.
struct ScorePeriod {
  bool WholeFile = false;
  int Year = 0, Month = 0;  // the month, unless WholeFile
};
ScorePeriod MonthOf(const platform::LocalTime& t);
bool InPeriod(const ScoreRecord& record, const ScorePeriod& period);

struct Standing {
  std::string Caller;  // the spelling of the caller's latest game
  int64_t Games = 0;
  int64_t SongsPlayed = 0;
  int64_t SongsNamed = 0;
  int64_t SongsBySight = 0;  // of SongsPlayed, the tunes seen as a piano roll
  double Credits = 0;
};
// One standing per caller (CallerKey), in the order each caller first appears.
std::vector<Standing> SumStandings(const std::vector<ScoreRecord>& records,
                                   const ScorePeriod& period);

// Callers with credits won in all, most first (ties: more songs named, then by name).
std::vector<Standing> BestWinnings(std::vector<Standing> standings, size_t top);
// Callers who named a song, most first (ties: fewer songs played, then more credits,
// then by name).
std::vector<Standing> MostNamed(std::vector<Standing> standings, size_t top);

// True when the game lifts its caller's total for its month above every total of the
// month before it (and above nothing won): a new best of the month. before: the file's
// records without the game; month_total: the caller's total with it.
// The first day of the earliest month of records (which must not be empty).
platform::LocalTime FirstMonth(const std::vector<ScoreRecord>& records);

bool BeatsMonthsBest(const std::vector<ScoreRecord>& before, const GameResult& game,
                     double month_total);

}  // namespace scores
