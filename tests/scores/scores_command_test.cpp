// The arguments of melodarc scores.
#include "scores/scores_command.h"

#include <gtest/gtest.h>

namespace scores {
namespace {

TEST(ScoresCommand, Arguments) {
  struct Case {
    std::vector<std::string> arguments;
    bool reset, whole_file, ansi;
    size_t top;
    bool error;
  };
  // Columns run reset, whole_file, ansi, top, error. The first row gives the defaults: the month's
  // figures, ANSI on, ten places. Both spellings of a value, "--top 5" and "--top=13", are read,
  // and 13 is the largest accepted.
  const Case kCases[] = {
      {{}, false, false, true, 10, false},
      {{"--all", "--ascii", "--top", "5"}, false, true, false, 5, false},
      {{"--month", "--ansi", "--top=13"}, false, false, true, 13, false},
      {{"--reset"}, true, false, true, 10, false},
      {{"--top", "14"}, false, false, true, 10, true},  // more than one screen holds
      {{"--top", "0"}, false, false, true, 10, true},
      {{"--top"}, false, false, true, 10, true},
      {{"--top", "5x"}, false, false, true, 10, true},
      {{"--month", "--all"}, false, true, true, 10, true},
      {{"--ansi", "--ascii"}, false, false, false, 10, true},
      {{"--reset", "--all"}, true, true, true, 10, true},
      {{"--everything"}, false, false, true, 10, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const ScoresOptions o = ParseScoresOptions(c.arguments);
    EXPECT_EQ(!o.Error.empty(), c.error) << o.Error;
    // A refused line promises nothing about its other options, so the remaining columns of an
    // error row are not compared.
    if (c.error) continue;
    EXPECT_EQ(o.Reset, c.reset);
    EXPECT_EQ(o.WholeFile, c.whole_file);
    EXPECT_EQ(o.Ansi, c.ansi);
    EXPECT_EQ(o.Top, c.top);
  }
  // The command word is matched whatever its capitals, but as a whole word: "scores.cfg" begins
  // with it and is still not the command.
  EXPECT_TRUE(IsScoresCommand({"Scores", "--all"}));
  EXPECT_FALSE(IsScoresCommand({"scores.cfg"}));
}

}  // namespace
}  // namespace scores
