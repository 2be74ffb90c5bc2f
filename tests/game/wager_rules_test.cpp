/*
 * Checks the rules around a wager as plain calls, with no door or session running: reading and
 * judging the amount, adding credits, the starting balance, the text for MODUSER.DAT and the
 * answer after a song. A typed reply goes through platform::ReadNumber and only the number reaches
 * JudgeWager, so the first table pins both steps at once. The tests share no state and need no
 * order.
 */
#include "game/wager_rules.h"
#include "scores/credits.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "platform/numbers.h"

namespace game {
namespace {

TEST(Wager, DecisionsInOrder) {
  struct Case {
    const char* reply;
    double balance;
    WagerVerdict want;
  };
  // A wager equal to the balance is accepted, 100.01 against 100 is not. A negative wager is
  // Illegal by its sign alone: -30 would pass a mere comparison with a balance of -20.
  const Case kCases[] = {
      {"0", 100, WagerVerdict::Finish},       {"abc", 100, WagerVerdict::Finish},
      {"", 100, WagerVerdict::Finish},        {"--5", 100, WagerVerdict::Finish},
      {"nan", 100, WagerVerdict::Finish},     {"100", 100, WagerVerdict::Accepted},
      {"2.5", 100, WagerVerdict::Accepted},   {"   12abc", 100, WagerVerdict::Accepted},
      {"500", 100, WagerVerdict::TooMany},    {"100.01", 100, WagerVerdict::TooMany},
      {"1e400", 100, WagerVerdict::TooMany},  {"-5", 100, WagerVerdict::Illegal},
      {"-1", 100, WagerVerdict::Illegal},     {"1", 0, WagerVerdict::TooMany},
      {"-1e400", 100, WagerVerdict::Illegal}, {"5", -20, WagerVerdict::TooMany},
      {"-30", -20, WagerVerdict::Illegal},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.reply);
    EXPECT_EQ(JudgeWager(platform::ReadNumber(c.reply), c.balance), c.want);
  }
  // NaN compares false with everything, so tests for "below 0" and "above the balance" would both
  // let it through.
  EXPECT_EQ(JudgeWager(NAN, 100), WagerVerdict::Illegal);
  const std::string digits(10240, '9');
  EXPECT_EQ(JudgeWager(platform::ReadNumber(digits), 100), WagerVerdict::TooMany);
  EXPECT_EQ(platform::ReadNumber("   12abc"), 12);
}

TEST(Wager, CreditSumsStayFinite) {
  EXPECT_EQ(scores::AddCredits(100, 10), 110);
  // The plain sum would be infinity; it is held at the largest finite double instead.
  EXPECT_EQ(scores::AddCredits(DBL_MAX, DBL_MAX), DBL_MAX);
  EXPECT_EQ(scores::AddCredits(-DBL_MAX, -DBL_MAX), -DBL_MAX);
  EXPECT_EQ(scores::AddCredits(0, -2.5), -2.5);
  const double big = platform::ReadNumber(std::string(10240, '9'));
  EXPECT_TRUE(std::isfinite(scores::AddCredits(big, big)));
  EXPECT_EQ(platform::NumberText(scores::AddCredits(100, -100)), " 0");
}

TEST(Wager, StartCreditsBehindTheFirstStar) {
  struct Case {
    const char* command;
    double want;
  };
  // With no star the number is read from the start of the command, hence 150; a second star ends
  // the number, hence 250 and not 7.
  constexpr Case kCases[] = {{"DOOR.CFG *100", 100}, {"DOOR.CFG *  250 *7", 250}, {"DOOR.CFG", 0},
                             {"150 DOOR.CFG", 150},  {"DOOR.CFG *12ABC", 12},     {"DOOR.CFG *", 0},
                             {"DOOR.CFG *-40", -40}, {"DOOR.CFG LOCAL *2.5", 2.5}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(CreditsFromCommand(c.command), c.want);
  }
}

TEST(Wager, ModUserFileAndPath) {
  EXPECT_EQ(ModUserText(0), " 0\r\n");
  EXPECT_EQ(ModUserText(10), " 10\r\n");
  EXPECT_EQ(ModUserText(-20), "-20\r\n");
  EXPECT_EQ(ModUserDosPath(""), "MODUSER.DAT");
  EXPECT_EQ(ModUserDosPath("C:\\BBS\\NODE1"), "C:\\BBS\\NODE1\\MODUSER.DAT");
  EXPECT_EQ(ModUserDosPath("/srv/bbs/node1"), "/srv/bbs/node1\\MODUSER.DAT");
}

TEST(Wager, AnotherOneTakesOnlyYOrN) {
  struct Case {
    const char* reply;
    AfterSong want;
  };
  constexpr Case kCases[] = {{"Y", AfterSong::Again},    {"y", AfterSong::Again},
                             {"N", AfterSong::Finish},   {"n", AfterSong::Finish},
                             {"", AfterSong::AskAgain},  {"-1", AfterSong::AskAgain},
                             {"x", AfterSong::AskAgain}, {"YES", AfterSong::AskAgain}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.reply);
    EXPECT_EQ(AfterSongChoice(c.reply), c.want);
  }
}

}  // namespace
}  // namespace game
