// The end of a call: how it ended in the log's words, the log line and the score
// written once, and a failure of either logged in KARVEL.ERR without stopping the end.
#include "game/call_result.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/exits.h"
#include "scores/game_log.h"
#include "scores/score_file.h"
#include "tests/game/local_game.h"

namespace game {
namespace {

using testing_support::Get;

TEST(HowItEnded, TheDoorsNoteFirstThenWhatWasCaught) {
  const auto caught = [](auto value) { return std::make_exception_ptr(value); };
  struct Case {
    door::CallEnd how;
    std::exception_ptr caught;
    const char* want;
  };
  const Case kCases[] = {
      {door::CallEnd::Running, nullptr, "quit"},
      {door::CallEnd::Quit, caught(platform::ProgramEnd{}), "quit"},
      {door::CallEnd::SysopExit, caught(platform::ProgramEnd{}), "sysop"},
      {door::CallEnd::KeyboardTimeout, caught(platform::ProgramEnd{}), "timeout"},
      {door::CallEnd::TimeUsedUp, caught(platform::ProgramEnd{}), "time-up"},
      {door::CallEnd::CarrierLost, caught(platform::ProgramEnd{}), "hang-up"},
      {door::CallEnd::Running, caught(platform::CarrierGone{}), "hang-up"},
      // F8's goodbye lines cut short by a hang-up: the sysop ended the call.
      {door::CallEnd::SysopExit, caught(platform::CarrierGone{}), "sysop"},
      {door::CallEnd::Other, caught(platform::ProgramEnd{}), "ended"},
      {door::CallEnd::Running, caught(platform::TrappedError{61, 2010}), "error-61"},
      {door::CallEnd::SysopExit, caught(platform::TrappedError{70, 9919}), "error-70"},
      {door::CallEnd::Running, caught(std::runtime_error("x")), "error"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.want);
    DoorContext d;
    d.End.How = c.how;
    EXPECT_EQ(HowItEnded(d, c.caught), c.want);
  }
}

struct EndedCall : testing_support::LocalGame {
  EndedCall() : LocalGame("") {
    d.Caller.UserName = "Jane Caller";
    d.Caller.NodeNumber = 3;
    g.SongsPlayed = 4;
    g.SongsNamed = 2;
    g.Winnings = 15;
  }
};

TEST(RecordCall, TheLogLineAndTheScoreOnceACall) {
  EndedCall call;
  call.d.Caller.BaudText = "LOCAL";
  const Recorded news = RecordCall(call.d, call.g, "sysop");
  EXPECT_TRUE(news.BeatsMonthsBest);
  EXPECT_EQ(news.MonthTotal, 15);
  RecordCall(call.d, call.g, "hang-up");  // the door's end after the game's own: nothing
  EXPECT_EQ(Get(call.Dir / scores::kGameLogName),
            "2026-12-22 10:00:00 node 3 sysop played 4 named 2 credits +15 terminal local cp437 "
            "caller Jane Caller\r\n");
  const scores::ScoreFileText scores =
      scores::ParseScoreFile(Get(call.Dir / scores::kScoreFileName));
  ASSERT_EQ(scores.Records.size(), 1u);
  EXPECT_EQ(
      scores::ScoreLine(scores.Records[0]),
      "2026-12  2026-12-22 10:00:00     3      1      4      2      0            +15  Jane Caller");
  EXPECT_FALSE(std::filesystem::exists(call.Dir / "KARVEL.ERR"));
}

TEST(RecordCall, TheLogNamesTheTerminalTheProbeFound) {
  struct Case {
    const char* baud;
    door::TerminalFamily family;
    int16_t utf8;
    int16_t local_mode;  // 1 after a hang-up
    std::string_view want;
  };
  using door::TerminalFamily;
  const Case kCases[] = {
      {"38400", TerminalFamily::Vt, -1, 1, " terminal vt utf8 caller "},
      {"38400", TerminalFamily::Cterm, 0, 0, " terminal cterm cp437 caller "},
      {"38400", TerminalFamily::NotAsked, 0, 0, " terminal unasked cp437 caller "},
      {"local", TerminalFamily::NotAsked, 0, 1, " terminal local cp437 caller "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.want);
    EndedCall call;
    call.d.Caller.BaudText = c.baud;
    call.d.Startup.Family = c.family;
    call.d.Startup.Utf8Terminal = c.utf8;
    call.d.Caller.LocalMode = c.local_mode;
    RecordCall(call.d, call.g, "hang-up");
    EXPECT_NE(Get(call.Dir / scores::kGameLogName).find(c.want), std::string::npos)
        << Get(call.Dir / scores::kGameLogName);
  }
}

TEST(RecordCall, AFailureGoesToTheErrorLogAndTheCallEnds) {
  EndedCall call;
  std::filesystem::create_directory(call.Dir / scores::kScoreFileName);  // cannot be read as a file
  const Recorded news = RecordCall(call.d, call.g, "quit");
  EXPECT_FALSE(news.BeatsMonthsBest);
  EXPECT_NE(Get(call.Dir / scores::kGameLogName).find(" quit "), std::string::npos);
  EXPECT_EQ(Get(call.Dir / "KARVEL.ERR"),
            "Karvelin: ERROR #  75  in Line 2040  ON 12-22-2026 AT 10:00:00\r\n");
}

TEST(RecordCall, ADamagedScoreFileIsSetAsideAndTrappedInTheErrorLog) {
  EndedCall call;
  testing_support::Put(call.Dir / scores::kScoreFileName, "not a score\r\n");
  RecordCall(call.d, call.g, "quit");
  EXPECT_EQ(Get(call.Dir / "melodarc.scores.damaged-20261222-100000"), "not a score\r\n");
  // KARVEL.ERR holds trap lines only: 54 "Bad File Mode" at the score file's line.
  EXPECT_EQ(Get(call.Dir / "KARVEL.ERR"),
            "Karvelin: ERROR #  54  in Line 2040  ON 12-22-2026 AT 10:00:00\r\n");
  EXPECT_EQ(scores::ParseScoreFile(Get(call.Dir / scores::kScoreFileName)).Records.size(), 1u);
}

}  // namespace
}  // namespace game
