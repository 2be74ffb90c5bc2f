/*
 * Feeds literal lines to the GTUSER.BBS and DOOR32.SYS parsers and checks the caller record and
 * carried values they fill. No drop file is looked up by path here; the DOOR32.SYS samples are
 * loaded as bytes and cut into lines first. The time of day comes in through the parse context, so
 * minutes left and logon time are the same on every run. Malformed input is covered too: a
 * GTUSER.BBS line with too few blanks must raise a trapped error, while odd DOOR32.SYS values fall
 * back to defaults.
 */
#include <gtest/gtest.h>

#include "drop_test_support.h"
#include "dropfiles/door32_sys.h"
#include "dropfiles/gtuser.h"
#include "platform/exits.h"

namespace dropfiles {
namespace {

using drop_test::At10;

// first character, first, last, unused, rates, terminal, last date, minutes, minutes, time
const std::string kGtUser = "A JANE CALLER X 2400,9600 ANSI  06-15-94 60 45 09:50";

TEST(GtUser, FieldsOfTheLine) {
  CallerRecord c;
  CarriedValues v;
  ParseGtUser({kGtUser}, At10(), c, v);
  EXPECT_EQ(c.DropFileType, 9);
  EXPECT_EQ(c.SecurityLevel, 52);
  EXPECT_EQ(c.UserName, "JANE CALLER");
  // The rates are split at the comma: the first becomes the port rate, the second the connect
  // rate.
  EXPECT_EQ(c.PortRateText, "2400");
  EXPECT_EQ(c.BaudText, "9600");
  EXPECT_EQ(c.ColorMode, -1);
  EXPECT_EQ(c.LastDateOn, "06-15-94");
  EXPECT_EQ(c.LogonTimeText, "09:50");
  EXPECT_EQ(c.MinutesLeft, 35);  // the smaller of 60 and 45, ten minutes used
  EXPECT_EQ(c.LocalDisplay, -1);
}

TEST(GtUser, SecurityLetters) {
  struct Case {
    unsigned char first;
    int32_t want;
  };
  // The level counts backwards through the letters and digits: z to a give 1 to 26, Z to A 27 to
  // 52, 9 to 0 53 to 62, and other characters 63. The rows are the ends of each range.
  constexpr Case kCases[] = {{'z', 1},  {'a', 26}, {'A', 52}, {'Z', 27},
                             {'0', 62}, {'9', 53}, {'#', 63}, {0xFF, 63}};
  for (const Case& k : kCases) EXPECT_EQ(GtUserSecurityLevel(k.first), k.want) << k.first;
}

TEST(GtUser, SemicolonLastNameLocalRatesAndMidnight) {
  CallerRecord c;
  CarriedValues v;
  ParseGtUser({"a JANE ; X LOCAL ASCII  01-01-94 30 90 23:50"},
              {platform::LocalTime{2026, 12, 22, 0, 10, 0}}, c, v);
  // A semicolon stands for no last name and leaves blanks behind the first name, which are kept.
  EXPECT_EQ(c.UserName, "JANE  ");
  EXPECT_EQ(c.BaudText, "LOCAL");
  EXPECT_EQ(c.LocalMode, 1);
  EXPECT_EQ(c.ColorMode, 0);
  EXPECT_EQ(c.MinutesLeft, 10);  // 30 allowed, 20 used across midnight

  // The smaller of the two allowances is far below what 16 bits hold, so the result has to be
  // clamped before it is stored. The same record is parsed into twice; the second value must
  // replace the first.
  ParseGtUser({"a JANE ; X LOCAL ASCII  01-01-94 -9e300 90 23:50"}, At10(), c, v);
  EXPECT_EQ(c.MinutesLeft, -32768);  // clamped, no overflow
}

TEST(GtUser, TooFewBlanksIsIllegalFunctionCallAtLine45) {
  // The valid line has ten blanks. The last two here have eight each, so the parser runs out of
  // separators near the end of the line.
  const std::string kBad[] = {"", "A", "A JANE CALLER X 2400 ANSI  06-15-94 60",
                              "A B C D E F G  H"};
  for (const std::string& line : kBad) {
    SCOPED_TRACE(line);
    CallerRecord c;
    CarriedValues v;
    try {
      ParseGtUser({line}, At10(), c, v);
      ADD_FAILURE() << "no error";
    } catch (const platform::TrappedError& e) {
      EXPECT_EQ(e.Number, 5);
      EXPECT_EQ(e.Line, 45);
    }
  }
}

TEST(Door32Sys, LinesOfTheFile) {
  CallerRecord c;
  CarriedValues v;
  ParseDoor32Sys(
      TakeLines("2\n664\n38400\nMystic 1.12 A48\n7\nMason Green\nmag\n10\n44\n1\n3\n", 11, true),
      At10(), c, v);
  EXPECT_EQ(c.DropFileType, 11);
  EXPECT_EQ(v.Door32CommType, 2);
  EXPECT_EQ(v.Door32Handle, 664);
  EXPECT_EQ(c.BaudText, "38400");
  // The file has one rate line, which fills both rate fields.
  EXPECT_EQ(c.PortRateText, "38400");
  EXPECT_EQ(v.Door32Software, "Mystic 1.12 A48");
  EXPECT_EQ(c.UserRecordNumber, 7);
  EXPECT_EQ(c.UserName, "Mason Green");
  EXPECT_EQ(c.Alias, "mag");
  EXPECT_EQ(c.SecurityLevel, 10);
  EXPECT_EQ(c.MinutesLeft, 44);
  EXPECT_EQ(c.AnsiMode, -1);
  EXPECT_EQ(c.NodeNumber, 3);
  EXPECT_EQ(c.LocalDisplay, -1);
  // The file carries no call count, last date or logon time: the count is set to 1 and the other
  // two come from the context's clock.
  EXPECT_EQ(c.TimesOn, 1);
  EXPECT_EQ(c.LastDateOn, "12-22-26");
  EXPECT_EQ(c.LogonTimeText, "10:00");
}

TEST(Door32Sys, EmulationAndHandles) {
  struct Case {
    std::string handle, emulation;
    int64_t want_handle;
    int16_t want_ansi;
  };
  // A handle that is empty or not a number becomes -1, while 0 stays 0. Emulations 1, 3 and 4 turn
  // ANSI on; 0 and the out-of-range 5 leave it off.
  const Case kCases[] = {{"8", "0", 8, 0},
                         {"-1", "1", -1, -1},
                         {"abc", "4", -1, -1},
                         {"", "5", -1, 0},
                         {"0", "3", 0, -1}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.handle + "/" + k.emulation);
    CallerRecord c;
    CarriedValues v;
    // Just ten lines are passed, without the node line, so the parser must also cope with a list
    // shorter than 11.
    ParseDoor32Sys({"2", k.handle, "", "", "", "", "", "", "", k.emulation}, At10(), c, v);
    EXPECT_EQ(v.Door32Handle, k.want_handle);
    EXPECT_EQ(c.AnsiMode, k.want_ansi);
    EXPECT_EQ(c.ColorMode, k.want_ansi);
  }
}

TEST(Door32Sys, RealWorldFiles) {
  struct Case {
    const char* file;
    int64_t type, handle;
    const char* name;
    int16_t minutes, node;
  };
  const Case kCases[] = {
      {"real-greenm01-ec2game-talisman/door32.sys", 2, 8, "Mason Green", 90, 0},
      {"real-greenm01-esterian_conquest-mystic112/DOOR32.SYS", 2, 664, "Mason Green", 44, 1},
      {"real-robbiew-mg_advent-talisman/door32.sys", 0, 0, "Robbie Whiting", 90, 1},
      {"real-robbiew-bbs-sabacc/door32.sys", 2, 8, "Test Player", 90, 1},
      {"real-robbiew-ghostnet-app-format-example/door32.sys", 0, 0, "James Coyle", 58, 1},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.file);
    CallerRecord c;
    CarriedValues v;
    // Slurp gives an empty string for a file it cannot open, so an absent sample shows up as wrong
    // fields and not as an open error.
    ParseDoor32Sys(TakeLines(drop_test::RealWorld(std::string("DOOR32.SYS/") + k.file), 11, true),
                   At10(), c, v);
    EXPECT_EQ(v.Door32CommType, k.type);
    EXPECT_EQ(v.Door32Handle, k.handle);
    EXPECT_EQ(c.UserName, k.name);
    EXPECT_EQ(c.MinutesLeft, k.minutes);
    EXPECT_EQ(c.NodeNumber, k.node);
  }
}

}  // namespace
}  // namespace dropfiles
