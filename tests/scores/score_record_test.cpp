// The score file's lines: one a caller and month, written aligned, read back strictly,
// a damaged line found by its number, a game added to its caller's line.
#include "scores/score_record.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace scores {
namespace {

const platform::LocalTime kNoon{2026, 12, 22, 12, 0, 0};

ScoreRecord Line(int month, const char* caller, double credits) {
  return {.Year = 2026,
          .Month = month,
          .LastGame = {2026, month, 3, 12, 0, 0},
          .Node = 1,
          .Games = 2,
          .SongsPlayed = 5,
          .SongsNamed = 3,
          .Credits = credits,
          .Caller = caller};
}

TEST(ScoreLine, ReadsBackAsWritten) {
  const ScoreRecord records[] = {
      Line(12, "Jane Caller", 30),
      {2024, 2, {2024, 2, 29, 23, 59, 59}, 32767, 1, 0, 0, 0, -2.5, "x"},
      {2026,
       1,
       {2026, 1, 1, 0, 0, 0},
       0,
       999999999999999,
       999999999999999,
       999999999999999,
       999999999999999,
       0.1 + 0.2,
       "Name  with  blanks"},
      {2026, 7, {2026, 7, 31, 23, 0, 0}, 7, 1, 1, 0, 1, -DBL_MAX, std::string(kLongestCaller, 'Z')},
  };
  std::string file = ScoreFileHeader(kNoon);
  for (const ScoreRecord& r : records) file += ScoreLine(r) + "\r\n";
  const ScoreFileText read = ParseScoreFile(file);
  ASSERT_EQ(read.BadLine, 0) << read.Problem;
  ASSERT_TRUE(read.Since.has_value());
  EXPECT_EQ(DateTimeText(*read.Since), "2026-12-22 12:00:00");
  ASSERT_EQ(read.Records.size(), std::size(records));
  for (size_t i = 0; i < std::size(records); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ScoreLine(read.Records[i]), ScoreLine(records[i]));
    EXPECT_EQ(read.Records[i].Credits, records[i].Credits);  // exactly, not to some digits
    EXPECT_EQ(read.RecordLines[i], i + 2);
  }
  EXPECT_EQ(
      ScoreLine(records[0]),
      "2026-12  2026-12-03 12:00:00     1      2      5      3      0            +30  Jane Caller");
}

TEST(ScoreFile, DamageIsFoundAtItsLine) {
  struct Case {
    const char* text;
    int64_t bad_line;
  };
  const Case kCases[] = {
      {"", 0},
      {"# only a comment\r\n\r\n\n", 0},
      {"2026-12 2026-12-22 12:00:00 1 2 5 3 +30 Jane", 0},       // single blanks, no line end
      {"2026-12 2026-12-22 12:00:00 1 2 5 3 5 +30 Jane\n", 0},   // every song by sight
      {"2026-12 2026-12-22 12:00:00 1 2 5 3 6 +30 Jane\n", 1},   // more by sight than played
      {"2026-12 2026-12-22 12:00:00 1 2 5 3 x5 +30 Jane\n", 1},  // by sight not a count
      {"2026-12 2026-12-22 12:00:00 1 2 5 3 +30 Jane\n2026-11 2026-11-22 12:00:00 1 2 5 3 30 "
       "Jane\n",
       2},                                                     // no sign
      {"2026-13 2026-13-22 12:00:00 1 2 5 3 +30 Jane\n", 1},   // month 13
      {"2026-12 2026-11-22 12:00:00 1 2 5 3 +30 Jane\n", 1},   // a game of another month
      {"2026-02 2026-02-29 12:00:00 1 2 5 3 +30 Jane\n", 1},   // no leap year
      {"2026-12 2026-12-22 24:00:00 1 2 5 3 +30 Jane\n", 1},   // hour 24
      {"2026-12 2026-12-22 12:00 1 2 5 3 +30 Jane\n", 1},      // no seconds
      {"2026-12-22 12:00:00 1 2 5 3 +30 Jane\n", 1},           // no month
      {" 2026-12 2026-12-22 12:00:00 1 2 5 3 +30 Jane\n", 1},  // a blank first
      {"2026-12 2026-12-22 12:00:00 32768 2 5 3 +30 Jane\n", 1},
      {"2026-12 2026-12-22 12:00:00 1 0 5 3 +30 Jane\n", 1},  // no game
      {"2026-12 2026-12-22 12:00:00 1 2 3 5 +30 Jane\n", 1},  // more named than played
      {"2026-12 2026-12-22 12:00:00 1 2 -5 3 +30 Jane\n", 1},
      {"2026-12 2026-12-22 12:00:00 1 2 5 3 +inf Jane\n", 1},
      {"2026-12 2026-12-22 12:00:00 1 2 5 3 +1e999 Jane\n", 1},
      {"2026-12 2026-12-22 12:00:00 1 2 5 3 +30\n", 1},           // no caller
      {"2026-12 2026-12-22 12:00:00 1 2 5 3 +30 Jane \n", 1},     // a trailing blank
      {"2026-12 2026-12-22 12:00:00 1 2 5 3 +30 Ja\x1bne\n", 1},  // a control character
      {"2026-12 2026-12-22 12:00:00 1 2 5 3 +30 Ja\rne\n", 1},    // a lone CR inside
      {"# c\n\n2026-12 2026-12-22 12:00:00 1 2 5 3 +30 Jane\ngarbage\n", 4},
      // The same caller twice in a month, in other capitals; other months are apart.
      {"2026-12 2026-12-02 12:00:00 1 2 5 3 +30 Jane\n2026-11 2026-11-02 12:00:00 1 2 5 3 +30 "
       "Jane\n2026-12 2026-12-03 12:00:00 1 2 5 3 +30 JANE\n",
       3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const ScoreFileText read = ParseScoreFile(c.text);
    EXPECT_EQ(read.BadLine, c.bad_line) << read.Problem;
    if (c.bad_line != 0) {
      EXPECT_TRUE(read.Records.empty());
      EXPECT_TRUE(read.Lines.empty());
      EXPECT_FALSE(read.Problem.empty());
    }
  }
  // Zero bytes where a crash left a block of the file unwritten.
  const std::string zeros =
      std::string("2026-12 2026-12-22 12:00:00 1 2 5 3 +30 Jane\n") + std::string(4, '\0');
  EXPECT_EQ(ParseScoreFile(zeros).BadLine, 2);
}

TEST(ScoreFile, AGameGoesToItsCallersLineOfTheMonth) {
  // A line of the files from before the songs by sight were counted: none by sight.
  const std::string kOldLine =
      "2026-12  2026-12-03 12:00:00     1      2      5      3             +7  jane caller";
  const std::string before = "# Melodarc scores since 2026-11-01 00:00:00\r\n"
                             "# a note of the sysop's\n" +
                             ScoreLine(Line(11, "Jane Caller", 30)) + "\n" +
                             ScoreLine(Line(12, "Bob", -5)) + "\r\n\r\n" + kOldLine + "\r\n";
  const ScoreFileText file = ParseScoreFile(before);
  ASSERT_EQ(file.BadLine, 0) << file.Problem;
  const GameResult game{.When = kNoon,
                        .Node = 4,
                        .SongsPlayed = 3,
                        .SongsNamed = 1,
                        .SongsBySight = 2,
                        .Credits = 2.5,
                        .Caller = "  JANE Caller "};
  const GameAdded added = AddGame(file, game);
  EXPECT_EQ(ScoreLine(added.Record),
            "2026-12  2026-12-22 12:00:00     4      3      8      4      2           +9.5  JANE "
            "Caller");
  // Every other line as it was, CR LF ended.
  EXPECT_EQ(added.Bytes, "# Melodarc scores since 2026-11-01 00:00:00\r\n"
                         "# a note of the sysop's\r\n" +
                             ScoreLine(Line(11, "Jane Caller", 30)) + "\r\n" +
                             ScoreLine(Line(12, "Bob", -5)) + "\r\n\r\n" + ScoreLine(added.Record) +
                             "\r\n");
  // A caller new to the month: a line at the end. A file with no line: the header first.
  const GameAdded other = AddGame(file, {.When = kNoon, .Caller = "Cy"});
  EXPECT_TRUE(other.Bytes.ends_with(kOldLine + "\r\n" +
                                    "2026-12  2026-12-22 12:00:00     0      1      0      0      "
                                    "0             +0  Cy\r\n"));
  EXPECT_EQ(AddGame({}, game).Bytes,
            ScoreFileHeader(kNoon) + ScoreLine(AddGame({}, game).Record) + "\r\n");
}

// Lines written while 0x9B stayed raw in a name still read, their figures as they are;
// the name is taken as it would be written now, and a game of that caller goes to it.
TEST(ScoreFile, OldLinesWithTheEightBitCsiInANameStillRead) {
  const std::string old_line =
      "2026-12  2026-12-03 12:00:00     1      2      5      3            +30  Ann\x9b"
      "2J";
  const std::string other_month =
      "2026-11  2026-11-03 12:00:00     1      2      5      3            +30  Ann\x9b"
      "2J";
  const std::string same_spelt_plain =
      "2026-12  2026-12-04 12:00:00     1      1      1      1             +1  Ann?2J";
  const ScoreFileText file =
      ParseScoreFile(other_month + "\r\n" + old_line + "\r\n" + same_spelt_plain + "\r\n");
  ASSERT_EQ(file.BadLine, 0) << file.Problem;
  ASSERT_EQ(file.Records.size(), 3u);
  EXPECT_EQ(file.Records[1].Caller, "Ann?2J");
  EXPECT_EQ(file.Records[1].Credits, 30);
  EXPECT_EQ(file.Lines[1], old_line);

  const GameAdded added = AddGame(ParseScoreFile(old_line + "\r\n"), {.When = kNoon,
                                                                      .Credits = 5,
                                                                      .Caller = "Ann\x9b"
                                                                                "2J"});
  EXPECT_EQ(
      added.Bytes,
      "2026-12  2026-12-22 12:00:00     0      3      5      3      0            +35  Ann?2J\r\n");
}

TEST(ScoreFile, CreditsTexts) {
  struct Case {
    double credits;
    const char* text;
  };
  const Case kCases[] = {{30, "+30"},
                         {-10, "-10"},
                         {2.5, "+2.5"},
                         {0, "+0"},
                         {-0.0, "+0"},
                         {1e20, "+1e+20"},
                         {0.1 + 0.2, "+0.30000000000000004"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CreditsText(c.credits), c.text);
    EXPECT_EQ(ReadCredits(c.text), c.credits == 0 ? 0.0 : c.credits);
  }
  for (const char* bad : {"30", "+", "+-3", "+ 3", "+.5", "+3.", "+3e", "+3e+", "+nan", "-infinity",
                          "++3", "+0x1p3"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ReadCredits(bad).has_value());
  }
  EXPECT_EQ(ReadCredits("-1.5E-3"), -0.0015);
}

TEST(ScoreFile, CallerNamesAsTheFilesHoldThem) {
  struct Case {
    std::string name, want;
  };
  const Case kCases[] = {
      {"  Jane Caller  ", "Jane Caller"},
      {"", "(unknown)"},
      {"   ", "(unknown)"},
      {"Evil\x1b[2JName", "Evil?[2JName"},
      {"Evil\x9b"
       "2JName",
       "Evil?2JName"},  // the 8-bit CSI
      {std::string(kLongestCaller - 1, 'a') + "  b", std::string(kLongestCaller - 1, 'a')},
      {"Jos\x82", "Jos\x82"},  // code page 437 letters stay
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CallerForFiles(c.name), c.want);
  }
}

}  // namespace
}  // namespace scores
