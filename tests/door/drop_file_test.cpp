// The door's side of the drop file: what the sysop sees, how long it stays, and how
// the program goes on when reading or writing the drop file fails.
#include "door/drop_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "door/failure_advice.h"
#include "dropfiles/drop_formats.h"
#include "platform/console/screen_model.h"
#include "platform/delay.h"
#include "platform/exits.h"
#include "platform/numbers.h"
#include "tests/support/headless.h"

namespace {

using testing_support::HeadlessContext;
using testing_support::TempDir;

struct Node {
  TempDir Dir;
  DoorContext D = HeadlessContext();
  // The door's path is upper case; the file on disk keeps the BBS's spelling.
  void Drop(const std::string& name, const std::string& bytes) {
    std::ofstream(Dir / name, std::ios::binary) << bytes;
    D.Caller.DropFilePath = platform::UpperCase(Dir / name);
  }
  std::string Row(int row) const {
    return platform::TrimRight(platform::RowText(D.Io.Console.Model, row));
  }
  int RowStarting(std::string_view text) const {
    for (int row = 1; row <= 25; ++row)
      if (Row(row).starts_with(text)) return row;
    return 0;
  }
  bool ScreenBlank() const {
    for (int row = 1; row <= 25; ++row)
      if (!Row(row).empty()) return false;
    return true;
  }
  int64_t WaitedMs() const { return platform::MonotonicMs(D.Io.Clock); }
};

TEST(DoorReadDropFile, UnknownNameShowsTheConfigurationErrorLogsItAndEnds) {
  Node n;
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(n.Dir.Path);  // KARVEL.ERR goes here
  n.Drop("exitinfo.bbs", "x\n");
  EXPECT_THROW(door::ReadDropFile(n.D), platform::ProgramEnd);
  std::filesystem::current_path(old);
  EXPECT_EQ(n.D.Caller.DropFileType, 0);
  const int row = n.RowStarting("Configuration error!");
  ASSERT_GT(row, 1);  // after an empty line
  EXPECT_EQ(n.Row(row - 1), "");
  EXPECT_EQ(n.Row(row), "Configuration error!  You must specify the path to one of the following:");
  EXPECT_EQ(n.Row(row + 1),
            "USERS.SYS, PCBOARD.SYS, DOOR.SYS, DOOR32.SYS, CALLINFO.BBS, USERINFO.DAT,");
  EXPECT_EQ(n.Row(row + 2), "DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS or TRIBBS.SYS");
  EXPECT_EQ(n.WaitedMs(), platform::DelayMs(3));
  std::ifstream log(n.Dir / "KARVEL.ERR", std::ios::binary);
  const std::string line(std::istreambuf_iterator<char>(log), {});
  EXPECT_EQ(line, "Karvelin: ERROR #  64  in Line 12  ON 12-22-2026 AT 10:00:00\r\n");
}

// The names the sysop is told, on the screen and on standard error, are those of the
// formats the door reads: a format added to the table without its name fails here.
TEST(DoorReadDropFile, EveryFormatIsNamedToTheSysop) {
  Node n;
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(n.Dir.Path);
  n.Drop("chain.txt", "x\n");
  EXPECT_THROW(door::ReadDropFile(n.D), platform::ProgramEnd);
  std::filesystem::current_path(old);
  const int row = n.RowStarting("Configuration error!");
  const std::string shown = n.Row(row + 1) + " " + n.Row(row + 2);
  for (const dropfiles::DropFormat& format : dropfiles::DropFormats()) {
    SCOPED_TRACE(format.Name);
    EXPECT_NE(dropfiles::DropFileNames().find(format.Name), std::string::npos);
    EXPECT_NE(shown.find(format.Name), std::string::npos);
  }
}

TEST(DoorReadDropFile, MissingFileShowsTheReadErrorThenTraps53AtTheReadersLine) {
  struct Case {
    std::string name;
    int16_t line;
  };
  const Case kCases[] = {{"DOOR.SYS", 30}, {"TRIBBS.SYS", 73}, {"PCBOARD.SYS", 50}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Node n;
    n.D.Caller.DropFilePath = n.Dir / c.name;
    try {
      door::ReadDropFile(n.D);
      ADD_FAILURE() << "no trapped error";
    } catch (const platform::TrappedError& e) {
      EXPECT_EQ(e.Number, 53);
      EXPECT_EQ(e.Line, c.line);
    }
    EXPECT_EQ(n.Row(19), std::string(19, ' ') + "Error reading System File!!");
    EXPECT_EQ(platform::CellAt(n.D.Io.Console.Model, 19, 20).Attr, 12);  // light red on black
    EXPECT_EQ(n.WaitedMs(), platform::DelayMs(4));
  }
}

// The sysop is told of a missing drop file of any format as the drop file it is: every
// ErrorLine a reader stamps is one the table lists.
TEST(DoorReadDropFile, EveryReadersMissingFileIsAdvisedAsADropFile) {
  for (const dropfiles::DropFormat& format : dropfiles::DropFormats()) {
    SCOPED_TRACE(format.Name);
    Node n;
    const std::string name =
        format.Match == dropfiles::NameMatch::InLast12 ? "DORINFO1.DEF" : std::string(format.Name);
    n.D.Caller.DropFilePath = n.Dir / name;
    try {
      door::ReadDropFile(n.D);
      ADD_FAILURE() << "no trapped error";
    } catch (const platform::TrappedError& e) {
      EXPECT_TRUE(dropfiles::IsReadLine(e.Line)) << e.Line;
      const std::string advice = door::FailureAdvice(door::FactsOfFailure(n.D, e));
      EXPECT_NE(advice.find(" does not exist: make line 1 of "), std::string::npos) << advice;
    } catch (const platform::ProgramEnd&) {
      // USERS.SYS without the PCBOARD.SYS beside it: the short record's own message.
      EXPECT_EQ(format.Name, "USERS.SYS");
    }
  }
}

TEST(DoorReadDropFile, ShortPcboardSysShowsItsMessageAndEndsUnwritten) {
  Node n;
  n.Drop("pcboard.sys", std::string(127, ' '));
  EXPECT_THROW(door::ReadDropFile(n.D), platform::ProgramEnd);
  EXPECT_EQ(n.D.Caller.DropFileType, 0);
  EXPECT_EQ(n.Row(1), "Error reading PCBOARD.SYS");
  EXPECT_EQ(n.WaitedMs(), platform::DelayMs(4));
}

TEST(DoorReadDropFile, PcboardSysWithoutARateEndsAtOnceWithoutAWord) {
  Node n;
  n.Drop("pcboard.sys", std::string(128, ' '));
  EXPECT_THROW(door::ReadDropFile(n.D), platform::ProgramEnd);
  EXPECT_EQ(n.D.Caller.DropFileType, 0);
  EXPECT_TRUE(n.ScreenBlank());
  EXPECT_EQ(n.WaitedMs(), 0);
}

TEST(DoorWriteDropFile, NoWriterShowsTheWriteErrorScreenAndReturns) {
  Node n;
  n.D.Caller.DropFileType = 0;
  door::WriteDropFile(n.D);  // LeaveDoor goes on
  EXPECT_EQ(n.Row(20), std::string(19, ' ') + "Error writing System File!!");
  // The giant ERROR! of the error trap: "#" cells from row 8, column 20, blinking
  // bright white on red.
  int hashes = 0;
  for (int row = 8; row <= 19; ++row)
    for (int col = 20; col <= 80; ++col) {
      const platform::Cell cell = platform::CellAt(n.D.Io.Console.Model, row, col);
      if (cell.Char != '#') continue;
      ++hashes;
      EXPECT_EQ(cell.Attr, 207);
    }
  EXPECT_GT(hashes, 20);
  EXPECT_EQ(n.Row(7), "");
  EXPECT_EQ(n.WaitedMs(), platform::DelayMs(4));
}

TEST(DoorWriteDropFile, FormatsNeverReadBackAreLeftAlone) {
  Node n;
  n.Drop("door32.sys", "2\n5\n38400\n");
  door::ReadDropFile(n.D);
  door::WriteDropFile(n.D);
  EXPECT_TRUE(n.ScreenBlank());
  EXPECT_EQ(n.WaitedMs(), 0);
}

// PCBOARD.SYS written back, then the users file's own failure trapped at the writer's line.
TEST(DoorWriteDropFile, AUsersFileThatFailedIsTrappedAfterPcboardSysIsBack) {
  Node n;
  std::string sys(128, ' ');
  sys.replace(18, 4, "2400");
  sys[23] = 1;  // record 1, little-endian
  sys[24] = 0;
  n.Drop("pcboard.sys", sys);
  std::string dat;
  for (int line = 1; line <= 119; ++line) dat += (line == 29 ? n.Dir / "users" : "x") + "\r\n";
  std::ofstream(n.Dir / "pcboard.dat", std::ios::binary) << dat;
  std::ofstream(n.Dir / "users", std::ios::binary) << std::string(400, 'u');
  door::ReadDropFile(n.D);
  std::filesystem::remove(n.Dir / "users");
  n.D.Caller.MinutesRemaining = 42;
  try {
    door::WriteDropFile(n.D);
    ADD_FAILURE() << "no trap";
  } catch (const platform::TrappedError& e) {
    EXPECT_EQ(e.Number, 53);
    EXPECT_EQ(e.Line, 9921);
  }
  std::ifstream in(n.Dir / "pcboard.sys", std::ios::binary);
  const std::string written(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(written[109], 42);
}

}  // namespace
