/*
 * Runs LeaveDoor to the ProgramEnd it throws, then checks what the call leaves behind: the text
 * the caller received, the local screen model, the time spent on the clock, and the drop file with
 * its stamp. The fixture prepares a remote call from a copied DOOR.SYS in a temporary directory.
 * Its order matters: Connect comes before LeaveDoor, and Finish after it, returning what was sent
 * and closing that round before the next Connect. The local tests build their own context and
 * expect the drop file to stay as it was.
 */
#include "door/leave_door.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "door/drop_file.h"
#include "door/drop_file_age.h"
#include "door/start_door.h"
#include "dropfiles/drop_file.h"
#include "platform/clock.h"
#include "platform/console/screen_model.h"
#include "platform/exits.h"
#include "platform/files/files.h"
#include "tests/support/caller_end.h"
#include "tests/support/fake_monitor.h"
#include "tests/support/headless.h"

namespace {

using testing_support::CallerEnd;
using testing_support::Count;
using testing_support::HeadlessContext;
using testing_support::TempDir;

TEST(IndentFor, HalfOfTheRestRoundedHalfToEven) {
  struct Case {
    size_t length;
    int16_t want;
  };
  // The rest is 80 less the length: 55 leaves 25, whose half 12.5 goes to 12, while 53 leaves 27
  // and 13.5 goes to 14. Lengths 79 and 400 would give 0 and a negative number, so they show the
  // lower bound of 1.
  constexpr Case kCases[] = {{55, 12}, {53, 14}, {54, 13}, {41, 20}, {0, 40},
                             {78, 1},  {79, 1},  {400, 1}, {1, 40}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(door::IndentFor(std::string(c.length, 'x')), c.want);
  }
}

// Binary mode keeps each CR LF as it is on disk; a file that cannot be opened reads as an empty
// string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class LeaveDoorCall : public ::testing::Test {
 protected:
  TempDir dir;
  testing_support::InDirectory door_directory{dir.Path};  // the node's stamp goes there
  DoorContext d = HeadlessContext();
  CallerEnd caller;
  std::string drop_file;

  // A DOOR.SYS call as a BBS leaves it: the drop file read, the caller on the link.
  void SetUp() override {
    drop_file = dir / "DOOR.SYS";
    // LeaveDoor writes to the drop file, so the tests work on a copy.
    std::filesystem::copy_file(
        std::string(MELODARC_SHARED_DIR) +
            "/realworld-dropfiles/DOOR.SYS/real-castellotti-cycon-odyssey/DOOR.SYS",
        drop_file);
    d.Startup.CommandText = door::MakeCommandText({dir / "node1.cfg", "/FD"});
    d.Caller.DropFilePath = drop_file;
    // ReadDropFile gets only the context, so the path is set before it. The values the tests look
    // for are set afterwards, where the file's own cannot replace them.
    door::ReadDropFile(d);
    dropfiles::FixUpCaller(d.Caller);
    d.Caller.DoorTitle = "Zentrova's Melodarc! ";
    // The outer blanks must not reach the goodbye: with them the line would be 39 characters and
    // its indent 20, not 22.
    d.Caller.BbsName = "  Corp BBS  ";
    d.Caller.MinutesRemaining = 42;
    caller.Connect(d);
    d.Caller.LocalMode = 0;
  }
  // Index 18 is the nineteenth line, the minutes written back; at() throws if the file is shorter.
  std::string Line19() { return platform::SplitLines(ReadAll(drop_file)).at(18); }
};

TEST_F(LeaveDoorCall, GoodbyeIndentedWithoutAnsiAndDropFileWritten) {
  d.Caller.AnsiMode = 0;
  d.Caller.ColorMode = 0;
  EXPECT_THROW(door::LeaveDoor(d, "y"), platform::ProgramEnd);
  EXPECT_FALSE(d.Io.Link.Open);
  const std::string sent = caller.Finish(d);
  // "Thank YOU FOR USING " + the 21-character title: 41 characters, indent 20 (19.5 to even).
  EXPECT_NE(sent.find(std::string(20, ' ') + "Thank you for using Zentrova's Melodarc! "),
            std::string::npos)
      << sent;
  // The search above would also match inside a longer indent, so 21 blanks are ruled out
  // separately.
  EXPECT_EQ(sent.find(std::string(21, ' ') + "Thank"), std::string::npos);
  // 18 + 8 + 9 = 35 characters: indent 22 (22.5 to even).
  EXPECT_NE(sent.find(std::string(22, ' ') + "Please wait while Corp BBS reloads."),
            std::string::npos)
      << sent;
  EXPECT_EQ(Count(sent, "^"), 0u);
  EXPECT_EQ(Line19(), "42");
}

TEST_F(LeaveDoorCall, CarrierLossOptionShowsNothingButWritesBack) {
  EXPECT_THROW(door::LeaveDoor(d, "N"), platform::ProgramEnd);
  const std::string sent = caller.Finish(d);
  EXPECT_EQ(sent.find("Thank"), std::string::npos);
  EXPECT_EQ(sent.find("reloads"), std::string::npos);
  EXPECT_EQ(Line19(), "42");
  // The node's next call can tell whether the BBS wrote the drop file again.
  const auto stamp = door::ParseStamp(ReadAll(dir / door::StampPath(d.Caller.NodeNumber)));
  ASSERT_TRUE(stamp.has_value());
  EXPECT_EQ(stamp->Path, drop_file);
  // Taken after the write-back, so the stamp has to describe the file as LeaveDoor left it.
  EXPECT_EQ(stamp->Size, static_cast<int64_t>(std::filesystem::file_size(drop_file)));
}

TEST_F(LeaveDoorCall, AnsiGoodbyeIsCentred) {
  EXPECT_THROW(door::LeaveDoor(d, "Y"), platform::ProgramEnd);
  caller.Finish(d);
  const platform::ScreenModel& m = d.Io.Console.Model;
  bool thanks = false, wait = false;
  for (int row = 1; row <= 23; ++row) {
    const std::string text = platform::RowText(m, row);
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    // On a blank row both searches would give npos and compare equal, counting the row as a match.
    if (first == std::string::npos) continue;
    if (text.find("Thank you for using Zentrova's Melodarc!") == first) {
      thanks = true;
      EXPECT_GT(first, 15u) << text;
      // 79 - last is the right margin: 40 characters starting at 20 end at 59 and leave 20 on both
      // sides.
      EXPECT_LE(std::abs(int(first) - int(79 - last)), 4) << text;
    }
    if (text.find("Please wait while Corp BBS reloads.") == first) {
      wait = true;
      EXPECT_GT(first, 15u) << text;
      EXPECT_LE(std::abs(int(first) - int(79 - last)), 4) << text;
    }
  }
  // The margins are checked only on rows that match, so a missing line shows up here.
  EXPECT_TRUE(thanks);
  EXPECT_TRUE(wait);
}

// The caller's result stays on the screen for three seconds after the goodbye lines,
// with the drop file already written back; no hold after a carrier loss ("N"), and a
// caller who hangs up is not held.
TEST_F(LeaveDoorCall, GoodbyeHoldsTheLastScreenThreeSeconds) {
  const int64_t before = platform::MonotonicMs(d.Io.Clock);
  EXPECT_THROW(door::LeaveDoor(d, "Y"), platform::ProgramEnd);
  EXPECT_EQ(platform::MonotonicMs(d.Io.Clock) - before, 3000);
  EXPECT_NE(caller.Finish(d).find("reloads."), std::string::npos);
  EXPECT_EQ(Line19(), "42");
}

TEST_F(LeaveDoorCall, NoHoldAfterCarrierLossOrAHangUp) {
  const int64_t before = platform::MonotonicMs(d.Io.Clock);
  EXPECT_THROW(door::LeaveDoor(d, "N"), platform::ProgramEnd);
  EXPECT_EQ(platform::MonotonicMs(d.Io.Clock) - before, 0);
  caller.Finish(d);

  // (With the carrier watch on, a hang-up before the goodbye runs CarrierLost instead.)
  caller.Connect(d);
  caller.HangUp();
  // Read after the hang-up, so that only LeaveDoor's own time is measured.
  const int64_t hung_up = platform::MonotonicMs(d.Io.Clock);
  EXPECT_THROW(door::LeaveDoor(d, "Y"), platform::ProgramEnd);
  EXPECT_LT(platform::MonotonicMs(d.Io.Clock) - hung_up, 3000);
  EXPECT_EQ(Line19(), "42");
  caller.Finish(d);

  // The sysop's F8 frees the node at once, goodbye lines and all.
  caller.Connect(d);
  // The context is reused, so the ending recorded by the earlier calls is cleared first.
  d.End.How = door::CallEnd::Running;
  const int64_t dropped = platform::MonotonicMs(d.Io.Clock);
  EXPECT_THROW(door::LeaveDoor(d, "Y", door::CallEnd::SysopExit), platform::ProgramEnd);
  EXPECT_EQ(platform::MonotonicMs(d.Io.Clock) - dropped, 0);
  EXPECT_NE(caller.Finish(d).find("reloads."), std::string::npos);
}

TEST(LeaveDoorLocal, ReturningToDosAndDropFileUntouched) {
  TempDir dir;
  const std::string drop_file = dir / "DOOR.SYS";
  // The temporary stream closes at the end of this statement, so the bytes are on disk before
  // LeaveDoor runs.
  std::ofstream(drop_file, std::ios::binary) << "COM1:\r\n";
  for (const char* option : {"Y", "N"}) {
    SCOPED_TRACE(option);
    // A fresh context for each option, or the first one's screen could satisfy the second.
    DoorContext d = HeadlessContext();
    d.Startup.CommandText = "LOCAL";
    d.Caller.DropFilePath = drop_file;
    // With a path and a type set, it is the local call that keeps the file from being written.
    d.Caller.DropFileType = 3;
    EXPECT_THROW(door::LeaveDoor(d, option), platform::ProgramEnd);
    bool shown = false;
    for (int row = 1; row <= 23; ++row)
      shown |= platform::RowText(d.Io.Console.Model, row).rfind("Returning you to DOS", 0) == 0;
    EXPECT_TRUE(shown);
    EXPECT_EQ(ReadAll(drop_file), "COM1:\r\n");
  }
}

}  // namespace
