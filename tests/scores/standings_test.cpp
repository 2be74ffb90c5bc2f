// The hall of fame's figures: each caller's months summed for a period, the rankings and
// the month's best.
#include "scores/standings.h"

#include <gtest/gtest.h>

namespace scores {
namespace {

ScoreRecord Month(int month, int day, const char* caller, double credits, int64_t played,
                  int64_t named) {
  return {.Year = 2026,
          .Month = month,
          .LastGame = {2026, month, day, 12, 0, 0},
          .Node = 1,
          .Games = 2,
          .SongsPlayed = played,
          .SongsNamed = named,
          .Credits = credits,
          .Caller = caller};
}

std::string Names(const std::vector<Standing>& standings) {
  std::string out;
  for (const Standing& s : standings) out += (out.empty() ? "" : ",") + s.Caller;
  return out;
}

const std::vector<ScoreRecord> kFile =
    {
        Month(11, 30, "ANN", 500, 9, 9),  // November's: not in December's figures
        Month(12, 1, "Ann", 55, 6, 5),   Month(12, 2, "bob", 50, 5, 4),
        Month(12, 4, "Cy", -40, 6, 1),   Month(12, 5, "Dee", 0, 0, 0),
        Month(12, 6, "Eve", 55, 5, 4),  // as many named as bob, in as many songs, more credits
};

TEST(Standings, SummedPerCallerWithinThePeriod) {
  const std::vector<Standing> december = SumStandings(kFile, MonthOf({2026, 12, 22}));
  ASSERT_EQ(Names(december), "Ann,bob,Cy,Dee,Eve");
  EXPECT_EQ(december[0].Games, 2);
  EXPECT_EQ(december[0].Credits, 55);
  const std::vector<Standing> all = SumStandings(kFile, {.WholeFile = true});
  ASSERT_EQ(Names(all), "Ann,bob,Cy,Dee,Eve");  // the latest month's spelling
  EXPECT_EQ(all[0].Credits, 555);
  EXPECT_EQ(all[0].Games, 4);
  EXPECT_EQ(all[0].SongsPlayed, 15);
  EXPECT_EQ(all[0].SongsNamed, 14);
  EXPECT_EQ(DateTimeText(FirstMonth(kFile)), "2026-11-01 00:00:00");
}

TEST(Standings, Rankings) {
  const std::vector<Standing> december = SumStandings(kFile, MonthOf({2026, 12, 22}));
  // Credits won, most first; ties by songs named, then name. Nothing won: not ranked.
  EXPECT_EQ(Names(BestWinnings(december, 10)), "Ann,Eve,bob");
  EXPECT_EQ(Names(BestWinnings(december, 2)), "Ann,Eve");
  // Songs named, most first; ties by fewer songs played, then more credits.
  EXPECT_EQ(Names(MostNamed(december, 10)), "Ann,Eve,bob,Cy");
  EXPECT_EQ(Names(MostNamed(december, 1)), "Ann");
  EXPECT_TRUE(BestWinnings({}, 10).empty());
}

TEST(Standings, MonthsBest) {
  struct Case {
    const char* what;
    const char* caller;
    int month;
    double credits, month_total;
    bool beats;
  };
  const Case kCases[] = {
      {"above Ann's and Eve's 55", "Fay", 12, 56, 56, true},
      {"level with them", "Fay", 12, 55, 55, false},
      {"Cy from -40 to 60", "cy", 12, 100, 60, true},
      {"the leader adds to it", "Ann", 12, 1, 56, true},
      {"the leader loses some", "Ann", 12, -1, 54, false},
      {"nothing won", "Gus", 12, 0, 0, false},
      {"first of January", "Gus", 1, 1, 1, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const GameResult game{
        .When = {2026, c.month, 22, 12, 0, 0}, .Credits = c.credits, .Caller = c.caller};
    EXPECT_EQ(BeatsMonthsBest(kFile, game, c.month_total), c.beats);
  }
}

}  // namespace
}  // namespace scores
