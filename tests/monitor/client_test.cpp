/*
 * Checks the parts of the monitor client that turn names, frames and keys into plain values, so no
 * socket or real terminal is needed. Environments, owner ids and frames are built by hand and the
 * returned text, flags or cells are compared. The screen tests feed encoded frames to one
 * NodeScreen through ApplyScreenFrame, then ask ComposeView or StateLine what the sysop would see.
 * That NodeScreen keeps its state between steps, so the order of the frames within a test matters.
 */
#include "monitor/client.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "monitor/monitor.h"
#include "monitor/wire.h"
#include "platform/console/mirror.h"
#include "platform/console/screen_model.h"

namespace monitor {
namespace {

TEST(MonitorNames, SocketPathsAndTheNodesTheyStandFor) {
  platform::Environment plain;
  platform::Environment named{{{"KARVEL_MONITOR", "/run/bbs/mon-%N-%N.sock"}}};
  // The default name has no directory part, so it is relative to the current directory; in a
  // configured path each %N is replaced, so node 12 gives mon-12-12.
  EXPECT_EQ(MonitorSocketPath(plain, 7), "melodarc-node7.sock");
  EXPECT_EQ(MonitorSocketPath(named, 12), "/run/bbs/mon-12-12.sock");
  EXPECT_EQ(MonitorTargetPath("4", plain), "melodarc-node4.sock");
  EXPECT_EQ(MonitorTargetPath("./melodarc-node4.sock", plain), "./melodarc-node4.sock");
  EXPECT_EQ(MonitorTargetPath("99999999", plain), "99999999") << "no node number";

  // The pattern is the reverse of the path: a directory to look in and a name shape from which the
  // node number is read back.
  const SocketPattern here = MonitorSocketPattern(plain);
  EXPECT_EQ(here.Directory, ".");
  struct Case {
    std::string_view name;
    std::optional<int> node;
  };
  // The whole name must match, with only digits where the number stands: an empty number, a
  // letter, a sign, seven digits or a trailing character gives no node.
  const Case kCases[] = {{"melodarc-node1.sock", 1},   {"melodarc-node12.sock", 12},
                         {"melodarc-node.sock", {}},   {"melodarc-nodex.sock", {}},
                         {"melodarc-node1.sockx", {}}, {"other-node1.sock", {}},
                         {"melodarc-node-1.sock", {}}, {"melodarc-node1234567.sock", {}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NodeOfSocketName(c.name, here), c.node);
  }
  platform::Environment elsewhere{{{"KARVEL_MONITOR", "/run/bbs/n%N.s"}}};
  const SocketPattern there = MonitorSocketPattern(elsewhere);
  EXPECT_EQ(there.Directory, "/run/bbs");
  EXPECT_EQ(NodeOfSocketName("n5.s", there), 5);
  platform::Environment fixed{{{"KARVEL_MONITOR", "/run/bbs/door7.sock"}}};
  const SocketPattern one = MonitorSocketPattern(fixed);
  // Without %N the name holds no number, so the one exact match counts as node 0 and a different
  // name is still no match.
  EXPECT_EQ(NodeOfSocketName("door7.sock", one), 0);
  EXPECT_EQ(NodeOfSocketName("door8.sock", one), std::nullopt);
}

TEST(MonitorNames, OnlyADoorOfThisUserOrForRootTheOwnerOfSocketAndDirectory) {
  constexpr uint32_t kRoot = 0, kBbs = 1000, kOther = 1001;
  struct Case {
    const char* what;
    // Owners are given in the order door process, socket file, directory.
    SocketOwners owners;
    uint32_t own_uid;
    bool trusted;
  };
  // For an ordinary user only the door's own uid decides. For root all three owners must be known
  // and equal, so {kRoot, kRoot, kBbs} fails although the door runs as root.
  const Case kCases[] = {
      {"own user", {kBbs, kBbs, kBbs}, kBbs, true},
      {"own user, whoever owns the files", {kBbs, kOther, kRoot}, kBbs, true},
      {"another user", {kOther, kOther, kOther}, kBbs, false},
      {"a root door for a user", {kRoot, kRoot, kRoot}, kBbs, false},
      {"root: the owner of both", {kBbs, kBbs, kBbs}, kRoot, true},
      {"root: a root door in root's directory", {kRoot, kRoot, kRoot}, kRoot, true},
      {"root: socket in a shared directory", {kOther, kOther, kRoot}, kRoot, false},
      {"root: another user's door on the owner's file", {kOther, kBbs, kBbs}, kRoot, false},
      {"root: a root door in a user's directory", {kRoot, kRoot, kBbs}, kRoot, false},
      {"root: socket owner unknown", {kBbs, std::nullopt, kBbs}, kRoot, false},
      {"root: directory owner unknown", {kBbs, kBbs, std::nullopt}, kRoot, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TrustedDoor(c.owners, c.own_uid), c.trusted);
  }
  EXPECT_EQ(DirectoryOf("/run/bbs/node1.sock"), "/run/bbs");
  EXPECT_EQ(DirectoryOf("node1.sock"), ".");
  EXPECT_EQ(DirectoryOf("/node1.sock"), "/");
  EXPECT_EQ(DirectoryOf("./n/node1.sock"), "./n");
}

TEST(MonitorNames, FactsRoundTripAndNamesCannotControlTheTerminal) {
  // Facts travel as tab-separated fields, so the tab, CR and LF in the name each become a space,
  // or they would shift the fields. ESC survives the trip and becomes a glyph only in ListingLine.
  const NodeFacts facts{2, "Evil\x1b[2J\tName\r\n", 45};
  const auto back = ParseFacts(FactsText(facts));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Node, 2);
  EXPECT_EQ(back->CallerName, "Evil\x1b[2J Name  ");
  EXPECT_EQ(back->MinutesLeft, 45);
  for (std::string_view bad : {"", "1\tx", "a\tname\t3", "1\tname\t", "1\tname\t9x"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseFacts(bad));
  }
  const std::string line = ListingLine(*back);
  EXPECT_EQ(line.find('\x1b'), std::string::npos);
  EXPECT_NE(line.find("Evil\u2190[2J"), std::string::npos) << line;  // ESC as the PC's arrow
  EXPECT_NE(line.find("45 minutes left"), std::string::npos);
}

TEST(MonitorView, WithTheDisplayOffTheMonitorSaysSoOnItsStatusRows) {
  NodeScreen screen;
  ASSERT_TRUE(ApplyScreenFrame(screen, {FrameType::Cells, EncodeCells({{3, 1, {{'h', 0x0E}}}})}));
  EXPECT_EQ(platform::RowText(ComposeView(screen, 4), 3)[0], 'h');
  EXPECT_EQ(platform::RowText(ComposeView(screen, 4), 24), std::string(80, ' '));
  // The payload is one zero byte, built with a count because the literal "\0" would convert to an
  // empty string.
  ASSERT_TRUE(ApplyScreenFrame(screen, {FrameType::Display, std::string(1, '\0')}));
  const platform::ScreenModel view = ComposeView(screen, 4);
  EXPECT_EQ(platform::RowText(view, 3)[0], 'h') << "rows 1-23 as the door sent them";
  EXPECT_EQ(platform::RowText(view, 24).substr(0, 35), " Node 4: the local display is off. ");
  EXPECT_NE(platform::RowText(view, 25).find("F9 turns it back on."), std::string::npos);
  // The last column has the status colour too, so the message row is filled to its full width.
  EXPECT_EQ(platform::CellAt(view, 25, 80).Attr, 0x70);
  EXPECT_EQ(platform::RowText(screen.Copy, 24), std::string(80, ' ')) << "the copy is the door's";
  ASSERT_TRUE(ApplyScreenFrame(screen, {FrameType::Display, "\x01"}));
  EXPECT_EQ(platform::RowText(ComposeView(screen, 4), 24), std::string(80, ' '));
  EXPECT_EQ(ShownText("a\x1b[2Jb\n").find('\x1b'), std::string::npos);
  EXPECT_EQ(ShownText(std::string(500, 'x')).size(), kShownTextMax);
}

TEST(MonitorView, TheRowUnderTheScreenSaysWhetherTheDoorWaitsForInputAndWhere) {
  NodeScreen screen;
  const Frame waiting{FrameType::Waiting,
                      EncodeWaitState({.Row = 23, .Col = 53, .Line = "   Press (ENTER) \x10"})};
  EXPECT_EQ(StateLine(screen), "") << "a door that does not tell its waits";
  ASSERT_TRUE(ApplyScreenFrame(screen, waiting));
  EXPECT_EQ(StateLine(screen), " Waiting for input at row 23, column 53: Press (ENTER) \x10");
  struct Case {
    const char* what;
    Frame after;
  };
  // Each of these frames ends the wait. The waiting frame is applied again before each case, so
  // none passes on the state the case before it left.
  const Case kAtWork[] = {
      {"cells", {FrameType::Cells, EncodeCells({{3, 1, {{'h', 0x0E}}}})}},
      {"the cursor", {FrameType::Cursor, EncodeCursor({2, 2, true})}},
      {"the display switch", {FrameType::Display, "\x01"}},
      {"the bell", {FrameType::Bell, ""}},
  };
  for (const Case& c : kAtWork) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(ApplyScreenFrame(screen, waiting));
    ASSERT_TRUE(ApplyScreenFrame(screen, c.after));
    EXPECT_EQ(StateLine(screen), " Not waiting for input");
  }
  ASSERT_TRUE(
      ApplyScreenFrame(screen, {FrameType::Waiting, EncodeWaitState({.Row = 2, .Line = ""})}));
  EXPECT_EQ(StateLine(screen), " Waiting for input at row 2, column 1") << "the display off";
  // The words before the prompt take 39 columns here, so with 80 more the line would be 119 wide;
  // it is cut to 80.
  ASSERT_TRUE(ApplyScreenFrame(
      screen, {FrameType::Waiting, EncodeWaitState({.Row = 1, .Line = std::string(80, 'x')})}));
  EXPECT_EQ(StateLine(screen).size(), 80u);
  EXPECT_FALSE(ApplyScreenFrame(screen, {FrameType::Waiting, "\x01"})) << "garbled";

  // Drawn on row 26 only, once for each change, whole again after a clear, and never wider
  // than the terminal; the cursor goes back to where the screen has it.
  ASSERT_TRUE(ApplyScreenFrame(screen, waiting));
  platform::Mirror shown;
  shown.Row = 23;
  shown.Col = 53;
  // Holds the row text last drawn, which lets an unchanged state produce no output. The 25-row
  // call must leave it unset, since the next call, without the redraw flag, still has to draw.
  std::string state_shown;
  EXPECT_EQ(StateRowUpdate(screen, shown, state_shown, true), "") << "a terminal of 25 rows";
  shown.Rows = 30;
  const std::string drawn = StateRowUpdate(screen, shown, state_shown, false);
  EXPECT_EQ(drawn.find("\x1b[?25l\x1b[26;1H"), 0u) << drawn;
  // Byte 0x10 comes out as its PC glyph in UTF-8, and the blanks after it overwrite whatever
  // longer text stood there.
  EXPECT_NE(drawn.find("column 53: Press (ENTER) \u25ba   "), std::string::npos) << drawn;
  // The last 18 bytes are the colour reset (4), the cursor's return to row 23, column 53 (8) and
  // the cursor shown again (6).
  EXPECT_EQ(drawn.substr(drawn.size() - 18), "\x1b[0m\x1b[23;53H\x1b[?25h");
  EXPECT_EQ(StateRowUpdate(screen, shown, state_shown, false), "") << "nothing changed";
  EXPECT_EQ(StateRowUpdate(screen, shown, state_shown, true), drawn);
  shown.Cols = 20;
  shown.CursorVisible = false;
  const std::string narrow = StateRowUpdate(screen, shown, state_shown, true);
  // Twenty columns hold exactly " Waiting for input a", and the colour reset follows at once. A
  // cursor that was hidden is not shown again.
  EXPECT_NE(narrow.find("m Waiting for input a\x1b[0m"), std::string::npos) << narrow;
  EXPECT_EQ(narrow.find("?25h"), std::string::npos);
}

TEST(MonitorNames, DetachKeyEndsWhatIsSent) {
  EXPECT_EQ(SplitAtDetach("abc").Keys, "abc");
  EXPECT_FALSE(SplitAtDetach("abc").Detach);
  // The literal is split because "\x1dcd" would be read as one long hex escape. Keys before the
  // detach byte are still sent; "cd" after it is dropped.
  const TypedKeys typed = SplitAtDetach("ab\x1d"
                                        "cd");
  EXPECT_EQ(typed.Keys, "ab");
  EXPECT_TRUE(typed.Detach);
  // The command word matches in any case, but only as the first argument.
  EXPECT_TRUE(IsMonitorCommand({"Monitor", "1"}));
  EXPECT_FALSE(IsMonitorCommand({"node1.cfg", "monitor"}));
}

}  // namespace
}  // namespace monitor
