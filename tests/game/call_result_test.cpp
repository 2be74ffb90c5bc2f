// The end of a call: how it ended in the log's words, the log line and the score
// written once, and a failure of either logged in KARVEL.ERR without stopping the end.
#include "game/call_result.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/exits.h"
#include "scores/game_log.h"
#include "scores/score_file.h"
#include "tests/game/local_game.h"
#include "tests/support/standard_error.h"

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

// A name from the drop file reaches the log and the score file with no byte that a
// sysop's terminal takes as a control: C0, DEL and the 8-bit CSI 0x9B become "?".
TEST(RecordCall, TheCallersNameDrivesNoTerminalInEitherFile) {
  EndedCall call;
  call.d.Caller.UserName = "Evil\x1b[2J\x9b"
                           "31m\x7f";
  RecordCall(call.d, call.g, "quit");
  EXPECT_TRUE(Get(call.Dir / scores::kGameLogName).ends_with(" caller Evil?[2J?31m?\r\n"));
  EXPECT_TRUE(Get(call.Dir / scores::kScoreFileName).ends_with("  Evil?[2J?31m?\r\n"));
}

// Each result that cannot be kept is the sysop's line on standard error and a line in
// KARVEL.ERR; the other is kept, and the call ends as it would have.
TEST(RecordCall, AFailureIsToldAndLoggedAndTheCallEnds) {
  for (const char* broken : {scores::kScoreFileName, scores::kGameLogName}) {
    SCOPED_TRACE(broken);
    EndedCall call;
    std::filesystem::create_directory(call.Dir / broken);  // cannot be written as a file
    const testing_support::CapturedStandardError err;
    const Recorded news = RecordCall(call.d, call.g, "quit");
    const bool scores_broken = std::string(broken) == scores::kScoreFileName;
    const std::string line = scores_broken ? "2040" : "2050";
    EXPECT_EQ(news.BeatsMonthsBest, !scores_broken);
    EXPECT_EQ(Get(call.Dir / "KARVEL.ERR"),
              "Karvelin: ERROR #  75  in Line " + line + "  ON 12-22-2026 AT 10:00:00\r\n");
    const std::string lost = scores_broken ? "this call's game is not in the score file"
                                           : "this call's line in the game log is lost";
    const std::string real_dir = std::filesystem::canonical(call.Dir.Path).string();
    EXPECT_EQ(err.Text(), "melodarc: " + std::string(broken) + " in " + real_dir +
                              " is no regular file (a directory, a FIFO or a device), so " + lost +
                              ": remove it, and the door makes the file anew (KARVEL.ERR: error "
                              "75 \"Path/File access error\" in line " +
                              line + ")\n");
    const std::string other = scores_broken ? scores::kGameLogName : scores::kScoreFileName;
    EXPECT_NE(Get(call.Dir / other).find("Jane Caller"), std::string::npos);
  }
}

// A damaged score file, or one that outgrew its limit, is set aside and the game begins
// a new one; KARVEL.ERR holds trap lines only (54 "Bad File Mode", 7 "Out of Memory" at
// the score file's line), the sysop's line says where the old file went.
TEST(RecordCall, AScoreFileSetAsideIsLoggedAndToldAndTheGameRecorded) {
  struct Case {
    const char* what;
    int16_t number;
    const char* told;
  };
  const Case kCases[] = {
      {"damaged", 54, "melodarc: melodarc.scores line 1 (no month at its start): kept as "},
      {"outgrown", 7,
       "melodarc: melodarc.scores (larger than the 48 MiB a score file may grow "
       "to): kept as "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EndedCall call;
    const std::string path = call.Dir / scores::kScoreFileName;
    testing_support::Put(path, "not a score\r\n");
    if (c.number == 7) {
      ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(scores::kLargestScoreFile + 1)), 0);
    }
    const testing_support::CapturedStandardError err;
    RecordCall(call.d, call.g, "quit");
    const std::string aside = "melodarc.scores.damaged-20261222-100000";
    EXPECT_TRUE(Get(call.Dir / aside).starts_with("not a score\r\n"));
    EXPECT_EQ(Get(call.Dir / "KARVEL.ERR"), "Karvelin: ERROR #  " + std::to_string(c.number) +
                                                "  in Line 2040  ON 12-22-2026 AT 10:00:00\r\n");
    EXPECT_EQ(err.Text(), c.told + aside + ", a new score file begun\n");
    EXPECT_EQ(scores::ParseScoreFile(Get(path)).Records.size(), 1u);
  }
}

}  // namespace
}  // namespace game
