/*
 * Turns monthly score records into rankings and decides whether a game sets a new best.
 * SumStandings picks the records of a period and merges each caller's into one standing;
 * BestWinnings and MostNamed each take their own copy of that list, drop those who do not qualify,
 * sort and cut it, so the same sums can serve both. BeatsMonthsBest works on the unsummed records,
 * as it looks at a single month.
 */
#include "scores/standings.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

#include "platform/numbers.h"
#include "scores/credits.h"

namespace scores {

namespace {

// Strictly later: at equal times the spelling met first stays.
bool Later(const platform::LocalTime& a, const platform::LocalTime& b) {
  return std::tie(a.Year, a.Month, a.Day, a.Hour, a.Minute, a.Second) >
         std::tie(b.Year, b.Month, b.Day, b.Hour, b.Minute, b.Second);
}

bool ByName(const Standing& a, const Standing& b) {
  return CallerKey(a.Caller) < CallerKey(b.Caller);
}

}  // namespace

ScorePeriod MonthOf(const platform::LocalTime& t) {
  return {.WholeFile = false, .Year = t.Year, .Month = t.Month};
}

bool InPeriod(const ScoreRecord& record, const ScorePeriod& period) {
  return period.WholeFile || (record.Year == period.Year && record.Month == period.Month);
}

std::vector<Standing> SumStandings(const std::vector<ScoreRecord>& records,
                                   const ScorePeriod& period) {
  std::vector<Standing> standings;
  std::vector<platform::LocalTime> latest;  // of each standing's spelling
  std::unordered_map<std::string, size_t> index;
  for (const ScoreRecord& r : records) {
    if (!InPeriod(r, period)) continue;
    // The list's size before the push is the place the new standing will take; for a known caller
    // the stored place is kept.
    const auto [at, added] = index.try_emplace(CallerKey(r.Caller), standings.size());
    if (added) {
      standings.push_back({.Caller = r.Caller});
      latest.push_back(r.LastGame);
    }
    // Taken only after the push, which may move the list's elements and leave an earlier reference
    // dangling.
    Standing& s = standings[at->second];
    if (Later(r.LastGame, latest[at->second])) {
      s.Caller = r.Caller;
      latest[at->second] = r.LastGame;
    }
    s.Games += r.Games;
    s.SongsPlayed += r.SongsPlayed;
    s.SongsNamed += r.SongsNamed;
    s.SongsBySight += r.SongsBySight;
    s.Credits = AddCredits(s.Credits, r.Credits);
  }
  return standings;
}

std::vector<Standing> BestWinnings(std::vector<Standing> standings, size_t top) {
  // Written as a negation so that NaN is dropped too; it would break the ordering the sort needs.
  std::erase_if(standings, [](const Standing& s) { return !(s.Credits > 0); });
  std::stable_sort(standings.begin(), standings.end(), [](const Standing& a, const Standing& b) {
    if (a.Credits != b.Credits) return a.Credits > b.Credits;
    if (a.SongsNamed != b.SongsNamed) return a.SongsNamed > b.SongsNamed;
    return ByName(a, b);
  });
  if (standings.size() > top) standings.resize(top);
  return standings;
}

std::vector<Standing> MostNamed(std::vector<Standing> standings, size_t top) {
  std::erase_if(standings, [](const Standing& s) { return s.SongsNamed <= 0; });
  std::stable_sort(standings.begin(), standings.end(), [](const Standing& a, const Standing& b) {
    if (a.SongsNamed != b.SongsNamed) return a.SongsNamed > b.SongsNamed;
    // 7 named of 12 played ranks above 7 of 20.
    if (a.SongsPlayed != b.SongsPlayed) return a.SongsPlayed < b.SongsPlayed;
    if (a.Credits != b.Credits) return a.Credits > b.Credits;
    return ByName(a, b);
  });
  if (standings.size() > top) standings.resize(top);
  return standings;
}

platform::LocalTime FirstMonth(const std::vector<ScoreRecord>& records) {
  platform::LocalTime first{records.front().Year, records.front().Month, 1, 0, 0, 0};
  for (const ScoreRecord& r : records)
    if (std::tie(r.Year, r.Month) < std::tie(first.Year, first.Month)) {
      first.Year = r.Year;
      first.Month = r.Month;
    }
  return first;
}

bool BeatsMonthsBest(const std::vector<ScoreRecord>& before, const GameResult& game,
                     double month_total) {
  // A lost or even game is no new best, even if its caller still leads the month.
  if (!(game.Credits > 0)) return false;
  double best = 0;
  for (const ScoreRecord& r : before)
    if (r.Year == game.When.Year && r.Month == game.When.Month) best = std::max(best, r.Credits);
  // A tie is not enough: against a best of 50, a caller going from 40 to 50 gets false, to 55
  // true. A leader who goes from 60 to 65 beats their own total.
  return month_total > best;
}

}  // namespace scores
