// The hall of fame's figures: each caller's games of a period summed, and the two
// rankings, best total winnings and most songs named.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/score_record.h"

namespace game {

// Which games count: those of the calendar month of a date, or every one in the file.
struct ScorePeriod {
  bool WholeFile = false;
  int Year = 0, Month = 0;  // the month, unless WholeFile
};
ScorePeriod MonthOf(const platform::LocalTime& t);
bool InPeriod(const ScoreRecord& record, const ScorePeriod& period);

struct Standing {
  std::string Caller;  // the spelling of the caller's latest game
  int32_t Games = 0;
  int64_t SongsPlayed = 0;
  int64_t SongsNamed = 0;
  double Credits = 0;
};
// One standing per caller (names compared with a-z as capitals), in the order each
// caller first appears.
std::vector<Standing> SumStandings(const std::vector<ScoreRecord>& records,
                                   const ScorePeriod& period);

// Callers with credits won in all, most first (ties: more songs named, then by name).
std::vector<Standing> BestWinnings(std::vector<Standing> standings, size_t top);
// Callers who named a song, most first (ties: fewer songs played, then more credits,
// then by name).
std::vector<Standing> MostNamed(std::vector<Standing> standings, size_t top);

// True when the game of record lifts its caller's total for the month above every total
// of the month before it (and above nothing won): a new best of the month.
bool BeatsMonthsBest(const std::vector<ScoreRecord>& before, const ScoreRecord& record);
// The caller's total for the record's month once the record is added.
double MonthTotal(const std::vector<ScoreRecord>& before, const ScoreRecord& record);

}  // namespace game
