// The tracked cursor's own operations: set, taken from the local screen, and stepped
// back by the echo of a backspace.
#include "screen/cursor.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console/screen_model.h"
#include "screen/print_coded.h"
#include "tests/support/ansi_terminal.h"
#include "tests/support/caller_end.h"
#include "tests/support/headless.h"

namespace screen {
namespace {

using testing_support::CallerEnd;
using testing_support::HeadlessContext;

TEST(SetCursor, KeptWithinTheTextRows) {
  struct Case {
    int16_t row, col, want_row, want_col;
  };
  constexpr Case kCases[] = {{10, 5, 10, 5}, {24, 81, 23, 80}, {0, -3, 1, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.row << "," << c.col);
    DoorContext d = HeadlessContext();
    SetCursor(d, {c.row, c.col});
    EXPECT_EQ(d.Cursor.CursorRow, c.want_row);
    EXPECT_EQ(d.Cursor.CursorCol, c.want_col);
  }
}

TEST(CursorFromLocalScreen, TheStatusBarRowsAreNoTextRows) {
  DoorContext d = HeadlessContext();
  platform::PlaceCursor(d.Io.Console.Model, 12, 40);
  CursorFromLocalScreen(d);
  EXPECT_EQ(d.Cursor.CursorRow, 12);
  EXPECT_EQ(d.Cursor.CursorCol, 40);
  platform::PlaceCursor(d.Io.Console.Model, 25, 80);
  CursorFromLocalScreen(d);
  EXPECT_EQ(d.Cursor.CursorRow, 23);
  EXPECT_EQ(d.Cursor.CursorCol, 80);
}

TEST(EchoBackspace, TheCellBeforeTheCursorWhateverTheDisplaySwitchSays) {
  struct Case {
    int16_t row, col, want_row, want_col;
  };
  constexpr Case kCases[] = {{5, 10, 5, 9}, {5, 1, 4, 80}, {1, 1, 1, 1}};
  for (const int16_t display : {int16_t{-1}, int16_t{0}}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(testing::Message() << "display " << display << " at " << c.row << "," << c.col);
      DoorContext d = HeadlessContext();
      d.Caller.LocalDisplay = display;
      CallerEnd caller(d, SOCK_SEQPACKET);
      PrintCoded(d, std::string(80, 'x'), {.Row = c.want_row, .Column = 1});
      PrintCoded(d, std::string_view(), {.Row = c.row, .Column = c.col});
      caller.All();
      EchoBackspace(d);
      EXPECT_EQ(d.Cursor.CursorRow, c.want_row);
      EXPECT_EQ(d.Cursor.CursorCol, c.want_col);
      EXPECT_EQ(platform::CellAt(d.Io.Console.Model, c.want_row, c.want_col).Char, ' ');
      EXPECT_EQ(caller.All(), "\b \b");
    }
  }
}

TEST(EchoBackspace, TheLocalScreenSaysWhereTheCellIs) {
  DoorContext d = HeadlessContext();
  platform::ScreenModel& model = d.Io.Console.Model;
  platform::PlaceCursor(model, 3, 1);
  platform::WriteConsole(d.Io.Console, std::string(80, 'y'));  // the cursor stays on column 80
  d.Cursor = {3, 80};
  EchoBackspace(d);
  EXPECT_EQ(d.Cursor.CursorRow, 3);
  EXPECT_EQ(d.Cursor.CursorCol, 80);
  EXPECT_EQ(platform::CellAt(model, 3, 80).Char, ' ');
  EXPECT_EQ(platform::CellAt(model, 3, 79).Char, 'y');
  EXPECT_EQ(model.Row, 3);
  EXPECT_EQ(model.Col, 80);
}

// The caller's terminal blanks the cell the local screen blanks: after a character in
// column 80 the blank is placed there (a backspace would go to column 79 on a VT100 and
// stay on 80 elsewhere), anywhere else a backspace does it on every terminal.
TEST(EchoBackspace, TheCallerBlanksTheSameCell) {
  struct Case {
    int16_t ansi_mode;
    int16_t end_col;  // where the text ends
    std::string sent;
    int16_t col;  // the blanked cell and the cursor afterwards
  };
  const Case kCases[] = {{-1, 80, "\x1b[3;80f \x1b[3;80f", 80},
                         {-1, 79, "\b \b", 79},
                         {-1, 10, "\b \b", 10},
                         {0, 80, "\b \b", 80}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "ANSI " << c.ansi_mode << ", text to column " << c.end_col);
    DoorContext d = HeadlessContext();
    d.Caller.AnsiMode = c.ansi_mode;
    CallerEnd caller(d, SOCK_STREAM);
    const std::string text(static_cast<size_t>(c.end_col), 'y');
    PrintCoded(d, std::string_view(text), {.Foreground = 14, .Row = 3, .Column = 1});
    testing_support::AnsiTerminal terminal;
    terminal.Feed(caller.All());
    EchoBackspace(d);
    const std::string sent = caller.All();
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(d.Cursor.CursorCol, c.col);
    EXPECT_EQ(platform::CellAt(d.Io.Console.Model, 3, c.col).Char, ' ');
    if (c.ansi_mode == 0) continue;  // a plain caller's terminal has no columns of the door's
    terminal.Feed(sent);
    const std::string differences =
        testing_support::ScreenDifferences(d.Io.Console.Model, terminal);
    EXPECT_TRUE(differences.empty()) << differences;
    EXPECT_EQ(testing_support::CursorDifference(d.Cursor, terminal), "");
  }
}

}  // namespace
}  // namespace screen
