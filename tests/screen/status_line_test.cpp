// Rows 24-25: the status face and the help face cell by cell, and the time accounting.
#include "screen/status_line.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "tests/support/headless.h"

namespace screen {
namespace {

using testing_support::HeadlessContext;

// 80 blanks with pieces put at their 1-based columns.
std::string Line(std::initializer_list<std::pair<int, std::string_view>> pieces) {
  // A piece replaces exactly as many blanks as it is long, so the line stays 80 wide as long as
  // the piece ends by column 80. One running past that would lengthen the line and fail the
  // comparison by size alone.
  std::string line(80, ' ');
  for (const auto& [col, text] : pieces)
    line.replace(static_cast<size_t>(col - 1), text.size(), text);
  return line;
}

// Both rows share one array, row 24 in cells 0 to 79 and row 25 in cells 80 to 159, so only 24 and
// 25 are valid as row here.
std::string BarText(const BarCells& cells, int row) {
  std::string text;
  for (int c = 0; c < 80; ++c) text += static_cast<char>(cells[(row - 24) * 80 + c].Char);
  return text;
}

// The column is 1-based as on the screen: row 25, column 1 gives (25 - 24) * 80 + 1 - 1 = cell 80.
uint8_t BarAttr(const BarCells& cells, int row, int col) {
  return cells[static_cast<size_t>((row - 24) * 80 + col - 1)].Attr;
}

// The minute figures are set directly rather than computed, so the face tests depend on this
// record alone. Tests change single fields of their own copy, and the columns they expect rest on
// the widths of these values.
dropfiles::CallerRecord SampleCaller() {
  dropfiles::CallerRecord c;
  c.NodeNumber = 1;
  c.BaudText = "9600";
  c.ErrorCorrected = 1;
  c.LocalMode = 0;
  c.UserName = "Jane Caller";
  c.DoorTitle = "Melodarc ";
  c.DoorVersion = "1.0";
  c.MinutesUsed = 42;
  // With type 3 the X in SysopFlag stays off the bar, which leaves column 74 blank in the sample.
  c.DropFileType = 3;
  c.SysopFlag = "X";
  c.LogonTimeText = "09:45";
  c.AnsiMode = -1;
  c.LastDateOn = "06-15-94";
  c.SecurityLevel = 50;
  c.TimesOn = 7;
  c.Uploads = 3;
  c.Downloads = 12;
  c.MinutesRemaining = 58;
  return c;
}

TEST(StatusFace, SampleCallerCellByCell) {
  const BarCells cells = StatusFace(SampleCaller(), "10:00");
  EXPECT_EQ(BarText(cells, 24), Line({{1, "1 "},
                                      {3, "(9600E) Jane Caller"},
                                      {33, "Melodarc 1.0"},
                                      {71, " 42"},
                                      {75, "09:45"}}));
  // The fields on the left sit end to end: the date takes 12 columns from column 3, and "Times
  // On=" with its three-wide 7 fills 27 to 38, so the uploads text starts at 39.
  EXPECT_EQ(BarText(cells, 25), Line({{1, "G"},
                                      {3, "(06-15-94)  "},
                                      {15, "Sec(0)=50"},
                                      {27, "Times On= 7 "},
                                      {39, "  Up:Dn=3:12"},
                                      {60, "HOME=Help"},
                                      {71, " 58"},
                                      {75, "10:00"}}));
  // 0x4E is yellow on red, 0x70 black on white. Blank cells are checked too, so a gap left in
  // another colour fails.
  for (int row : {24, 25}) {
    for (int col = 1; col <= 80; ++col) {
      SCOPED_TRACE(testing::Message() << row << "," << col);
      const bool node = row == 24 && col <= 2;
      EXPECT_EQ(BarAttr(cells, row, col), node ? 0x4E : 0x70);
    }
  }
}

TEST(StatusFace, FieldsThatMoveOrVanish) {
  struct Case {
    std::string_view name;
    void (*change)(dropfiles::CallerRecord&);
    int row;
    std::string_view want;
  };
  // The E needs both error correction and a remote caller, so each condition is dropped in turn. A
  // one-digit node is padded to two columns; a three-digit one moves the rest of the text one
  // column right.
  const Case kCases[] = {
      {"no E in a local logon", [](dropfiles::CallerRecord& c) { c.LocalMode = 1; }, 24,
       "1 (9600) Jane Caller"},
      {"no E without error correction", [](dropfiles::CallerRecord& c) { c.ErrorCorrected = 0; },
       24, "1 (9600) Jane Caller"},
      {"node 10 takes its two columns", [](dropfiles::CallerRecord& c) { c.NodeNumber = 10; }, 24,
       "10(9600E) Jane Caller"},
      {"node 123 is three wide", [](dropfiles::CallerRecord& c) { c.NodeNumber = 123; }, 24,
       "123(9600E) Jane Caller"},
      {"no ANSI shows A", [](dropfiles::CallerRecord& c) { c.AnsiMode = 0; }, 25, "A (06-15-94)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    dropfiles::CallerRecord caller = SampleCaller();
    c.change(caller);
    // Only as much of the row as the wanted text is long gets compared, so a case need not spell
    // out the fields further right.
    EXPECT_EQ(BarText(StatusFace(caller, "10:00"), c.row).substr(0, c.want.size()), c.want);
  }
}

TEST(StatusFace, LongNamePushesTheTitleTwoColumnsOn) {
  dropfiles::CallerRecord caller = SampleCaller();
  // The node and "(9600E) " take ten columns, so 30 letters fill columns 11 to 40. Two blanks
  // follow at offsets 40 and 41, and the title starts at offset 42, which is column 43.
  caller.UserName = std::string(30, 'N');  // the name ends at column 40, past column 33
  const std::string row = BarText(StatusFace(caller, "10:00"), 24);
  EXPECT_EQ(row.substr(40, 2), "  ");
  EXPECT_EQ(row.substr(42, 12), "Melodarc 1.0");

  caller.UserName = std::string(200, 'N');  // far past the edge: clipped, nothing else breaks
  caller.DoorTitle = std::string(300, 'T');
  const BarCells cells = StatusFace(caller, "10:00");
  // Offsets 68 and 69 are columns 69 and 70: the name runs up to the minutes used, and no T of the
  // title has overwritten it.
  EXPECT_EQ(BarText(cells, 24).substr(68, 2), "NN");
  EXPECT_EQ(BarText(cells, 24).substr(74, 5), "09:45");
}

TEST(StatusFace, MinuteFieldsAndSysopMark) {
  dropfiles::CallerRecord caller = SampleCaller();
  // Three digits fit in columns 71 to 73; a fourth takes column 70 as well. So 1000 fills 70 to
  // 73, the mark stands in 74 and the logon time begins at 75 without moving.
  caller.MinutesUsed = 1000;
  caller.MinutesRemaining = 999;
  caller.DropFileType = 1;
  BarCells cells = StatusFace(caller, "23:59");
  EXPECT_EQ(BarText(cells, 24).substr(69, 10), "1000X09:45");
  EXPECT_EQ(BarAttr(cells, 24, 74), 0xF0);  // blinking black on white
  EXPECT_EQ(BarText(cells, 25).substr(69, 11), " 999 23:59 ");

  // The two figures are swapped so that each field is seen at both widths.
  caller.MinutesUsed = 999;
  caller.MinutesRemaining = 1000;
  caller.DropFileType = 3;  // the mark belongs to the PCBoard formats only
  cells = StatusFace(caller, "00:00");
  EXPECT_EQ(BarText(cells, 24).substr(69, 10), " 999 09:45");
  EXPECT_EQ(BarAttr(cells, 24, 74), 0x70);
  EXPECT_EQ(BarText(cells, 25).substr(69, 11), "1000 00:00 ");
}

TEST(StatusFace, TimesOnPatterns) {
  struct Case {
    int16_t times_on;
    std::string_view text;
  };
  // A single digit gets a blank on both sides, two and three digits get none, and from 1,000 on a
  // comma is put in. A negative count is printed without padding.
  constexpr Case kCases[] = {{0, " 0 "},        {7, " 7 "},        {10, "10"},      {99, "99"},
                             {100, "100"},      {999, "999"},      {1000, "1,000"}, {9999, "9,999"},
                             {10000, "10,000"}, {32767, "32,767"}, {-4, "-4"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.times_on);
    EXPECT_EQ(TimesOnText(c.times_on), c.text);
  }
  // The uploads text follows directly, one column later for 7 than for 10.
  dropfiles::CallerRecord caller = SampleCaller();
  caller.TimesOn = 10;
  EXPECT_EQ(BarText(StatusFace(caller, "10:00"), 25).substr(26, 19), "Times On=10  Up:Dn=");
}

TEST(HelpFace, BothVariantsCellByCell) {
  dropfiles::CallerRecord caller = SampleCaller();
  // In these toggles -1 shows as Y and 0 as N.
  caller.PrintToggle = -1;
  caller.PageToggle = 0;
  caller.AlarmToggle = -1;
  const std::string keys_row =
      "  F3=Print[Y]  F4=Page[N]  F5=Shell  F7=Alarm[Y]  F8=Dump  F9=Display  F10=Chat ";

  BarCells cells = HelpFace(caller);
  // In code page 437 the bytes 0x18 to 0x1B are the up, down, right and left arrows, so the row is
  // compared as raw bytes.
  EXPECT_EQ(BarText(cells, 24),
            "1  \x18 = Add Time     \x19 = Subtract Time     \x1a = Add Level     "
            "\x1b = Subtract Level  ");
  EXPECT_EQ(BarText(cells, 25), keys_row);
  EXPECT_EQ(BarAttr(cells, 24, 1), 0x4E);
  EXPECT_EQ(BarAttr(cells, 24, 3), 0x70);
  EXPECT_EQ(BarAttr(cells, 25, 80), 0x70);

  // Type 2 changes row 24 only: the ALT-N and ALT-X keys come in and the arrow labels shrink to
  // make room. Row 25 must stay the same.
  caller.DropFileType = 2;
  cells = HelpFace(caller);
  EXPECT_EQ(BarText(cells, 24), "1 ALT-N = NEXT   ALT-X = DOS    \x18 = Time+   \x19 = Time-   "
                                "\x1a = Level+   \x1b = Level- ");
  EXPECT_EQ(BarText(cells, 25), keys_row);
}

TEST(ComputeTimes, MidnightAndTheFloorOfZero) {
  struct Case {
    std::string_view name;
    int16_t minutes_left, time_adjust, logon, entry, now;
    int16_t used, remaining;
  };
  // Times are minutes of the day, and a negative difference wraps by 1440. In the first case used
  // is 1 - 1430 + 1440 = 11 and the door took 1 - 1438 + 1440 = 3, leaving 60 - 3 = 57. A negative
  // adjustment adds time: 10 + 5 - 12 = 3. The result is held between 0 and 32767.
  constexpr Case kCases[] = {
      {"started 23:58, now 00:01", 60, 0, 1430, 1438, 1, 11, 57},
      {"call spans midnight", 60, 0, 1430, 1435, 10, 20, 45},
      {"logon before midnight, door after", 60, 0, 1430, 2, 10, 20, 52},
      {"sysop gave five minutes", 10, -5, 600, 600, 612, 12, 3},
      {"more minutes in the door than left", 10, -5, 600, 600, 616, 16, 0},
      {"one minute left", 10, -5, 600, 600, 614, 14, 1},
      {"extreme values saturate", 32767, -32768, 0, 0, 0, 0, 32767},
      {"down arrows took more than was left", 5, 30, 0, 0, 0, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    dropfiles::CallerRecord caller;
    caller.MinutesLeft = c.minutes_left;
    caller.TimeAdjust = c.time_adjust;
    caller.LogonMinute = c.logon;
    const dropfiles::TimeFigures figures = dropfiles::ComputeTimes(caller, c.entry, c.now);
    EXPECT_EQ(figures.MinutesUsed, c.used);
    EXPECT_EQ(figures.MinutesRemaining, c.remaining);
  }
}

TEST(DrawStatusLine, DrawsRowsAndPutsTheCursorBack) {
  DoorContext d = HeadlessContext();
  d.Io.Clock = platform::ManualClock(2026, 12, 22, 23, 58, 0);
  d.Caller = SampleCaller();
  d.Caller.LocalDisplay = -1;
  d.Caller.MinutesLeft = 30;
  d.Caller.LogonMinute = 1430;
  d.Startup.EntryMinute = 1438;
  // Set beforehand to show that drawing the status face also clears this flag.
  d.Status.HelpBarShown = 1;
  d.Cursor = {12, 34};
  platform::AdvanceClock(d.Io.Clock, 3 * 60 * 1000);  // 00:01
  // The accounting must run first, because the drawing shows the figures already stored in the
  // record.
  UpdateTimeAccounting(d);
  DrawStatusLine(d);

  // Logon was at 23:50, so 11 minutes are used by 00:01; the door was entered at 23:58, so 30 - 3
  // = 27 remain.
  EXPECT_EQ(d.Caller.MinutesUsed, 11);
  EXPECT_EQ(d.Caller.MinutesRemaining, 27);
  EXPECT_EQ(d.Status.HelpBarShown, 0);
  const platform::ScreenModel& model = d.Io.Console.Model;
  const BarCells want = StatusFace(d.Caller, "00:01");
  // The 160 cells run across both rows: i = 80 maps to row 25, column 1.
  for (int i = 0; i < 160; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(platform::CellAt(model, 24 + i / 80, 1 + i % 80), want[static_cast<size_t>(i)]);
  }
  EXPECT_EQ(platform::RowText(model, 25).substr(74, 5), "00:01");
  // Cursor, window and attribute must be as the door's own output expects them. The window ends at
  // row 23, which keeps the bar out of it.
  EXPECT_EQ(model.Row, 12);
  EXPECT_EQ(model.Col, 34);
  EXPECT_TRUE(model.CursorVisible);
  EXPECT_EQ(model.WindowTop, 1);
  EXPECT_EQ(model.WindowBottom, 23);
  EXPECT_EQ(model.Attr, 0x0F);
}

// The drawing counts nothing; the accounting counts with the local display off too.
TEST(DrawStatusLine, OnlyDrawsAndTheAccountingCountsWithTheDisplayOff) {
  DoorContext d = HeadlessContext();  // 10:00
  d.Caller.MinutesLeft = 30;
  d.Caller.LogonMinute = 580;
  d.Startup.EntryMinute = 590;
  // These figures differ from the 20 and 20 the accounting would give, so a drawing that counted
  // would be noticed.
  d.Caller.MinutesUsed = 3;
  d.Caller.MinutesRemaining = 4;
  DrawStatusLine(d);
  EXPECT_EQ(d.Caller.MinutesUsed, 3);
  EXPECT_EQ(d.Caller.MinutesRemaining, 4);
  EXPECT_EQ(platform::RowText(d.Io.Console.Model, 25).substr(70, 3), "  4");

  d = HeadlessContext();
  d.Caller.LocalDisplay = 0;
  d.Caller.MinutesLeft = 30;
  d.Caller.LogonMinute = 580;
  d.Startup.EntryMinute = 590;
  d.Status.HelpBarShown = 1;
  UpdateTimeAccounting(d);
  DrawStatusLine(d);
  // Used runs from logon, 600 - 580 = 20; remaining runs from entry, 30 - (600 - 590) = 20.
  EXPECT_EQ(d.Caller.MinutesUsed, 20);
  EXPECT_EQ(d.Caller.MinutesRemaining, 20);
  // With the display off the drawing leaves this flag alone as well, unlike the drawing with the
  // display on.
  EXPECT_EQ(d.Status.HelpBarShown, 1);
  EXPECT_EQ(platform::RowText(d.Io.Console.Model, 24), std::string(80, ' '));
  EXPECT_EQ(d.Io.Console.Model.Cells, platform::ScreenModel{}.Cells);
}

// The flag and the screen are checked separately, since without a local display only the flag may
// change.
TEST(ToggleHelpBar, AlternatesFacesAndOnlyFlipsWithoutTheDisplay) {
  DoorContext d = HeadlessContext();
  d.Caller.NodeNumber = 4;
  d.Cursor = {7, 8};
  ToggleHelpBar(d);
  EXPECT_EQ(d.Status.HelpBarShown, 1);
  EXPECT_EQ(platform::RowText(d.Io.Console.Model, 25).substr(0, 13), "  F3=Print[N]");
  EXPECT_EQ(d.Io.Console.Model.Row, 7);
  EXPECT_EQ(d.Io.Console.Model.Col, 8);
  ToggleHelpBar(d);
  EXPECT_EQ(d.Status.HelpBarShown, 0);
  EXPECT_EQ(platform::RowText(d.Io.Console.Model, 25).substr(59, 9), "HOME=Help");

  d.Caller.LocalDisplay = 0;
  const platform::CellCopy before = platform::CopyCells(d.Io.Console.Model);
  ToggleHelpBar(d);
  EXPECT_EQ(d.Status.HelpBarShown, 1);
  ToggleHelpBar(d);
  EXPECT_EQ(d.Status.HelpBarShown, 0);
  EXPECT_EQ(platform::CopyCells(d.Io.Console.Model), before);
}

}  // namespace
}  // namespace screen
