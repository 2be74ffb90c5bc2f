/*
 * Checks what the door makes of a failure: words for its number, a screen for the sysop, a line in
 * KARVEL.ERR and, through RunProgram, a return value of 0 for each way out tried here. Text and
 * log line are tested as plain functions of number, line and clock. The other tests run in a
 * fixture that moves the process into a temporary directory, because the log goes to the current
 * one, and read that file back.
 */
#include "door/error_trap.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <stdexcept>

#include "context/error_lines.h"
#include "door/run_program.h"
#include "platform/console/screen_model.h"
#include "platform/exits.h"
#include "tests/support/headless.h"
#include "tests/support/standard_error.h"

namespace {

using testing_support::HeadlessContext;
using testing_support::TempDir;

TEST(ErrorText, TableAndUndefined) {
  struct Case {
    int16_t number;
    std::string_view want;
  };
  // 8 has no text although its neighbour 7 has one; 0, -53 and 32767 catch a lookup that drops the
  // sign or runs past the table.
  constexpr Case kCases[] = {{53, "File not found"},     {62, "Input Past End"},
                             {68, "Device unavailable"}, {75, "Path/File access error"},
                             {7, "Out of Memory"},       {30, "WEND without WHILE"},
                             {8, "Undefined error"},     {0, "Undefined error"},
                             {-53, "Undefined error"},   {32767, "Undefined error"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(door::ErrorText(c.number), c.want);
  }
}

TEST(ErrorLogLine, ListingNumbersDateAndTime) {
  const platform::Clock clock = platform::ManualClock(1995, 12, 21, 10, 11, 12);
  EXPECT_EQ(door::ErrorLogLine(53, 30, clock),
            "Karvelin: ERROR #  53  in Line 30  ON 12-21-1995 AT 10:11:12\r\n");
  EXPECT_EQ(door::ErrorLogLine(8, 1200, platform::ManualClock(2026, 1, 2, 3, 4, 5)),
            "Karvelin: ERROR #  8  in Line 1200  ON 01-02-2026 AT 03:04:05\r\n");
  // A number is printed with a place for its sign before it and a blank after it: 53 leaves two
  // blanks behind the #, while -1 puts its minus in that place and leaves one.
  EXPECT_EQ(door::ErrorLogLine(-1, 0, clock),
            "Karvelin: ERROR # -1  in Line 0  ON 12-21-1995 AT 10:11:12\r\n");
}

// Runs in a temporary working directory, where KARVEL.ERR goes.
class InWorkDir : public ::testing::Test {
 protected:
  TempDir dir;
  // Taken when the fixture is built, before SetUp changes the directory; TearDown goes back to it
  // before dir is destroyed.
  std::filesystem::path old = std::filesystem::current_path();
  DoorContext d = HeadlessContext();
  void SetUp() override { std::filesystem::current_path(dir.Path); }
  void TearDown() override { std::filesystem::current_path(old); }
  std::string Log() {
    // Binary keeps the CR LF for the checks; a file that does not exist reads as an empty string.
    std::ifstream in(dir / "KARVEL.ERR", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(InWorkDir, TrapScreenAndLogLinesOldestFirst) {
  d.Io.Clock = platform::ManualClock(1995, 12, 21, 10, 11, 12);
  door::ShowTrappedError(d, {53, 10});
  const platform::ScreenModel& m = d.Io.Console.Model;
  const std::string row20 = platform::RowText(m, 20);
  EXPECT_EQ(row20.substr(19, 31), "File not found  Aborting.......");
  EXPECT_EQ(platform::CellAt(m, 20, 20).Attr, 0x8C);  // light red, blinking
  // The text starts in column 20 and "Aborting" follows 14 characters and two blanks, so in column
  // 36; the mask ignores background and blinking.
  EXPECT_EQ(platform::CellAt(m, 20, 36).Attr & 0x0F, 0x0F);

  door::ShowTrappedError(d, {8, 30});
  EXPECT_EQ(platform::RowText(d.Io.Console.Model, 20).substr(19, 15), "Undefined error");
  // The pause of about two seconds passes before each line is written.
  const std::string log = Log();
  // The last digit of the seconds is left open: from 10:11:12 two pauses end near 14 and 16, so
  // both times begin 10:11:1. The 3 bytes added to each size are that digit and CR LF.
  const std::string first = "Karvelin: ERROR #  53  in Line 10  ON 12-21-1995 AT 10:11:1";
  const std::string second = "Karvelin: ERROR #  8  in Line 30  ON 12-21-1995 AT 10:11:1";
  ASSERT_EQ(log.size(), first.size() + 3 + second.size() + 3) << log;
  EXPECT_EQ(log.substr(0, first.size()), first);
  EXPECT_EQ(log.substr(first.size() + 1, 2), "\r\n");
  EXPECT_EQ(log.substr(first.size() + 3, second.size()), second);
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
}

// A log that cannot be written costs the run nothing, and the sysop learns it once.
TEST_F(InWorkDir, AnUnwritableLogIsToldOnceOnStandardError) {
  // A directory under the log's name makes opening it fail for root too, which taking away
  // permissions would not.
  std::filesystem::create_directory(dir / "KARVEL.ERR");
  const testing_support::CapturedStandardError err;
  EXPECT_NO_THROW(door::ShowTrappedError(d, {61, 9919}));
  door::LogError(d, 70, 2050);
  EXPECT_EQ(err.Text(), "melodarc: the error log KARVEL.ERR in " +
                            std::filesystem::current_path().string() +
                            " is no regular file (a directory, a FIFO or a device), so the door's "
                            "failures reach standard error only: remove it, and the door makes "
                            "the file anew\n");
}

TEST_F(InWorkDir, RunProgramCatchesEveryWayOut) {
  struct Case {
    const char* name;
    std::function<void()> body;
    std::string logged;  // the error number and line, or "" for no log line
  };
  const Case kCases[] = {
      {"trap", [] { platform::ErrorTrap(62, 10); }, "#  62  in Line 10 "},
      {"out of memory", [] { throw std::bad_alloc(); }, "#  7  in Line 9990 "},
      {"other exception", [] { throw std::runtime_error("x"); }, "#  5  in Line 9990 "},
      {"orderly end", [] { throw platform::ProgramEnd{}; }, ""},
      {"normal return", [] {}, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Without this, a case that expects no log would read the line of the case before it.
    std::filesystem::remove(dir / "KARVEL.ERR");
    DoorContext run = HeadlessContext();
    EXPECT_EQ(door::RunProgram(run, c.body), 0);
    if (c.logged.empty()) {
      EXPECT_EQ(Log(), "");
    } else {
      EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
    }
  }
}

TEST_F(InWorkDir, CarrierGoneRunsCarrierLostOnce) {
  d.Startup.CommandText = "LOCAL";
  d.Caller.BbsName = "Corp BBS";
  // Set to 1 so that the 0 expected below shows that handling the lost carrier ended the watch.
  d.Time.CarrierWatch = 1;
  EXPECT_EQ(door::RunProgram(d, [] { throw platform::CarrierGone{}; }), 0);
  bool lost = false;
  for (int row = 1; row <= 23; ++row)
    lost |= platform::RowText(d.Io.Console.Model, row).find("Carrier lost") != std::string::npos;
  EXPECT_TRUE(lost);
  EXPECT_EQ(d.Time.CarrierWatch, 0);
  EXPECT_EQ(Log(), "");
}

}  // namespace
