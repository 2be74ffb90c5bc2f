/*
 * Sums score records into one standing per caller for a period, then ranks or compares the sums.
 * BestWinnings and MostNamed take standings already summed and filter, sort and cut their own
 * copy. MonthTotal and BeatsMonthsBest run SumStandings themselves, on records that must not yet
 * hold the new game, or it would count twice.
 */
#include "game/standings.h"

#include <algorithm>
#include <unordered_map>

#include "game/wager_rules.h"
#include "platform/numbers.h"

namespace game {

namespace {

std::string CallerKey(const std::string& caller) { return platform::UpperCase(caller); }

bool ByName(const Standing& a, const Standing& b) {
  return CallerKey(a.Caller) < CallerKey(b.Caller);
}

}  // namespace

ScorePeriod MonthOf(const platform::LocalTime& t) {
  return {.WholeFile = false, .Year = t.Year, .Month = t.Month};
}

bool InPeriod(const ScoreRecord& record, const ScorePeriod& period) {
  return period.WholeFile || (record.When.Year == period.Year && record.When.Month == period.Month);
}

std::vector<Standing> SumStandings(const std::vector<ScoreRecord>& records,
                                   const ScorePeriod& period) {
  std::vector<Standing> standings;
  std::unordered_map<std::string, size_t> index;
  for (const ScoreRecord& r : records) {
    if (!InPeriod(r, period)) continue;
    // A new caller gets the index its standing is about to take, so the push_back must follow at
    // once; a known caller keeps the earlier index. Indexes stay good when the vector grows, where
    // pointers would not.
    const auto [at, added] = index.try_emplace(CallerKey(r.Caller), standings.size());
    if (added) standings.push_back({});
    Standing& s = standings[at->second];
    // Overwritten by each game, so the last record in the list decides the spelling.
    s.Caller = r.Caller;
    s.Games += 1;
    s.SongsPlayed += r.SongsPlayed;
    s.SongsNamed += r.SongsNamed;
    s.Credits = AddCredits(s.Credits, r.Credits);
  }
  return standings;
}

std::vector<Standing> BestWinnings(std::vector<Standing> standings, size_t top) {
  std::erase_if(standings, [](const Standing& s) { return !(s.Credits > 0); });
  std::stable_sort(standings.begin(), standings.end(), [](const Standing& a, const Standing& b) {
    if (a.Credits != b.Credits) return a.Credits > b.Credits;
    if (a.SongsNamed != b.SongsNamed) return a.SongsNamed > b.SongsNamed;
    return ByName(a, b);
  });
  // The size test matters: resize on a shorter list would pad it with blank standings.
  if (standings.size() > top) standings.resize(top);
  return standings;
}

std::vector<Standing> MostNamed(std::vector<Standing> standings, size_t top) {
  std::erase_if(standings, [](const Standing& s) { return s.SongsNamed <= 0; });
  std::stable_sort(standings.begin(), standings.end(), [](const Standing& a, const Standing& b) {
    if (a.SongsNamed != b.SongsNamed) return a.SongsNamed > b.SongsNamed;
    // With equal songs named, 5 out of 6 played ranks above 5 out of 9.
    if (a.SongsPlayed != b.SongsPlayed) return a.SongsPlayed < b.SongsPlayed;
    if (a.Credits != b.Credits) return a.Credits > b.Credits;
    return ByName(a, b);
  });
  if (standings.size() > top) standings.resize(top);
  return standings;
}

double MonthTotal(const std::vector<ScoreRecord>& before, const ScoreRecord& record) {
  double total = record.Credits;
  const ScorePeriod month = MonthOf(record.When);
  for (const Standing& s : SumStandings(before, month))
    if (CallerKey(s.Caller) == CallerKey(record.Caller)) total = AddCredits(total, s.Credits);
  return total;
}

bool BeatsMonthsBest(const std::vector<ScoreRecord>& before, const ScoreRecord& record) {
  if (!(record.Credits > 0)) return false;
  // Starting from 0 means a total still at a loss is no best: a win of 30 on top of -50 leaves
  // -20. A total that only equals the best does not beat it either.
  double best = 0;
  for (const Standing& s : SumStandings(before, MonthOf(record.When)))
    best = std::max(best, s.Credits);
  return MonthTotal(before, record) > best;
}

}  // namespace game
