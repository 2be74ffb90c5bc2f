// The hall of fame's figures: each caller's games summed for a period, the rankings and
// the month's best.
#include "game/standings.h"

#include <gtest/gtest.h>

namespace game {
namespace {

ScoreRecord Game(int month, int day, const char* caller, double credits, int32_t played,
                 int32_t named) {
  return {.When = {2026, month, day, 12, 0, 0},
          .Node = 1,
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

const std::vector<ScoreRecord> kDecember = {
    Game(11, 30, "Ann", 500, 9, 9),  // November's: not in December's figures
    Game(12, 1, "Ann", 30, 4, 3),   Game(12, 2, "bob", 50, 5, 4),
    Game(12, 3, "ANN", 25, 2, 2),  // the same caller in other capitals
    Game(12, 4, "Cy", -40, 6, 1),   Game(12, 5, "Dee", 0, 0, 0),
    Game(12, 6, "Eve", 55, 5, 4),  // as many named as bob, in as many songs, more credits
};

TEST(Standings, SummedPerCallerWithinThePeriod) {
  const std::vector<Standing> december = SumStandings(kDecember, MonthOf({2026, 12, 22}));
  ASSERT_EQ(Names(december), "ANN,bob,Cy,Dee,Eve");  // the latest spelling
  EXPECT_EQ(december[0].Games, 2);
  EXPECT_EQ(december[0].Credits, 55);
  EXPECT_EQ(december[0].SongsPlayed, 6);
  EXPECT_EQ(december[0].SongsNamed, 5);
  const std::vector<Standing> all = SumStandings(kDecember, {.WholeFile = true});
  EXPECT_EQ(all[0].Credits, 555);
  EXPECT_EQ(all[0].Games, 3);
}

TEST(Standings, Rankings) {
  const std::vector<Standing> december = SumStandings(kDecember, MonthOf({2026, 12, 22}));
  // Credits won, most first; ties by songs named, then name. Nothing won: not ranked.
  EXPECT_EQ(Names(BestWinnings(december, 10)), "ANN,Eve,bob");
  EXPECT_EQ(Names(BestWinnings(december, 2)), "ANN,Eve");
  // Songs named, most first; ties by fewer songs played, then more credits.
  EXPECT_EQ(Names(MostNamed(december, 10)), "ANN,Eve,bob,Cy");
  EXPECT_EQ(Names(MostNamed(december, 1)), "ANN");
  EXPECT_TRUE(BestWinnings({}, 10).empty());
}

TEST(Standings, MonthsBest) {
  struct Case {
    const char* what;
    ScoreRecord game;
    bool beats;
    double month_total;
  };
  const Case kCases[] = {
      {"above ANN's 55", Game(12, 22, "Fay", 56, 1, 1), true, 56},
      {"level with it", Game(12, 22, "Fay", 55, 1, 1), false, 55},
      {"Cy from -40 to 60", Game(12, 22, "cy", 100, 1, 1), true, 60},
      {"the leader adds to it", Game(12, 22, "Ann", 1, 1, 1), true, 56},
      {"the leader loses some", Game(12, 22, "Ann", -1, 1, 0), false, 54},
      {"nothing won", Game(12, 22, "Gus", 0, 1, 0), false, 0},
      {"first of January", Game(1, 1, "Gus", 1, 1, 1), true, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(BeatsMonthsBest(kDecember, c.game), c.beats);
    EXPECT_EQ(MonthTotal(kDecember, c.game), c.month_total);
  }
  // The first game of a month with only losses before it beats nothing won.
  EXPECT_FALSE(BeatsMonthsBest({Game(12, 1, "A", -5, 1, 0)}, Game(12, 2, "B", -1, 1, 0)));
}

}  // namespace
}  // namespace game
