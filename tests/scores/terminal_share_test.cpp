/*
 * Follows a call's terminal from the game log to the sysop's report. GameLogLine writes the
 * terminal's family and character set into the line, ReadGameLogLine gets them back, and
 * CountTerminals takes raw lines, sorts those of the period into kinds and hands the counts to
 * TerminalReport. Lines without a terminal and lines that are no log lines at all have to pass
 * through the same path.
 */
#include "scores/terminal_share.h"

#include <gtest/gtest.h>

#include "scores/game_log.h"

namespace scores {
namespace {

TEST(GameLog, TheTerminalReadsBackAndOldLinesStillRead) {
  const GameResult call{.When = {2026, 12, 22, 10, 5, 0},
                        .Node = 2,
                        .SongsPlayed = 3,
                        .SongsNamed = 1,
                        .Credits = -5,
                        .Caller = "Ann terminal caller"};
  // The caller's name itself holds the word "terminal". It comes last in the line, so the real
  // field stands before "caller" and the name can't be mistaken for it.
  const std::string line = GameLogLine(call, "quit", {.Family = "icyterm", .Utf8 = true});
  EXPECT_EQ(line,
            "2026-12-22 10:05:00 node 2 quit played 3 named 1 credits -5 terminal icyterm utf8 "
            "caller Ann terminal caller\r\n");
  struct Case {
    std::string line;
    bool read;
    std::string family;
    bool utf8 = false;
  };
  // An empty family with read true means a good line that names no terminal, which differs from a
  // line that can't be read. Month 13 makes the whole line unreadable.
  const Case kCases[] = {
      {line, true, "icyterm", true},
      {"2026-12-01 00:00:01 node 1 hang-up played 0 named 0 credits +0 terminal vt cp437 caller X",
       true, "vt"},
      // An older door's line: no terminal, though the caller's name has the word.
      {"2026-12-01 00:00:01 node 1 quit played 1 named 1 credits +10 caller Jo terminal vt", true,
       ""},
      {"not a log line at all", false, ""},
      {"2026-13-01 00:00:01 node 1 quit", false, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    const auto read = ReadGameLogLine(c.line);
    ASSERT_EQ(read.has_value(), c.read);
    if (!read) continue;
    EXPECT_EQ(read->Terminal.Family, c.family);
    EXPECT_EQ(read->Terminal.Utf8, c.utf8);
  }
}

TEST(TerminalShare, ThisMonthsCallsInThreeKinds) {
  // The date is dereferenced unchecked, so it must be a real one in the form 2026-12-01.
  const auto line = [](const char* date, const char* family, bool utf8 = false) {
    return GameLogLine({.When = *ReadDateTime(std::string(date) + " 10:00:00"),
                        .Node = 1,
                        .SongsPlayed = 1,
                        .SongsNamed = 1,
                        .Credits = 1,
                        .Caller = "C"},
                       "quit", {.Family = family, .Utf8 = utf8});
  };
  const std::vector<std::string> lines = {
      line("2026-12-01", "cterm"),
      line("2026-12-02", "cterm"),
      line("2026-12-03", "ftelnet"),
      line("2026-12-04", "vt", true),
      line("2026-12-05", "none"),
      line("2026-12-06", "icyterm"),
      line("2026-12-07", "vt"),
      line("2026-12-08", "local"),
      line("2026-11-30", "cterm"),  // last month
      "2026-12-09 10:00:00 node 1 quit played 1 named 1 credits +1 caller Old Line",
      "garbage",
  };
  const TerminalShare share =
      CountTerminals(lines, {.WholeFile = false, .Year = 2026, .Month = 12});
  // December holds two cterm calls that play and one ftelnet that doesn't. The two vt, the none
  // and the icyterm make four not known: the family "none" isn't counted as playing no music.
  // Remote calls are 2 + 1 + 4 = 7, so cterm's share is 2 / 7 = 28.6%; the local call and the line
  // without a terminal stay out of that sum.
  EXPECT_EQ(share.Plays, 2);
  EXPECT_EQ(share.PlaysNone, 1);
  EXPECT_EQ(share.NotKnown, 4);
  EXPECT_EQ(share.Local, 1);
  EXPECT_EQ(share.NotLogged, 1);
  EXPECT_EQ(share.Utf8, 1);
  EXPECT_EQ(TerminalReport(share, "December 2026"),
            "Callers' terminals, December 2026: 7 remote calls\n"
            "  play ANSI music (cterm)                           2   28.6%\n"
            "  play no music (ftelnet)                           1   14.3%\n"
            "  not known to (icyterm, vt, none, other)           4   57.1%\n"
            "by family: cterm 2 ftelnet 1 vt 2 none 1 icyterm 1\n"
            "sent UTF-8: 1\n"
            "not counted: 1 local, 1 logged without a terminal\n");
  // The whole file takes in November's cterm call too: 2 + 1 = 3.
  EXPECT_EQ(CountTerminals(lines, {.WholeFile = true}).Plays, 3);
}

}  // namespace
}  // namespace scores
