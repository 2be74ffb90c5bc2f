// PrintCoded, NewLines and ClearScreen on both screens: the caller's sends over a
// socket pair, the local console read from the screen model's cells.
#include "screen/print_coded.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/exits.h"
#include "screen/local_screen.h"
#include "screen/output.h"
#include "tests/support/ansi_terminal.h"
#include "tests/support/caller_end.h"
#include "tests/support/headless.h"

namespace screen {
namespace {

using testing_support::AnsiTerminal;
using testing_support::CallerEnd;
using testing_support::CursorDifference;
using testing_support::HeadlessContext;
using testing_support::ScreenDifferences;

// Rows and columns count from 1 as on the screen, while substr counts from 0, hence col - 1.
std::string RowAt(const DoorContext& d, int row, int col, size_t length) {
  return platform::RowText(d.Io.Console.Model, row).substr(static_cast<size_t>(col - 1), length);
}

// The packet socket keeps the sends apart, so this also pins down how the output is split: place,
// colour, text, reset and bell go in one send, the line end in a second.
TEST(PrintCoded, OneSendWithTheBellAndTheLocalCopyWithout) {
  DoorContext d = HeadlessContext();
  CallerEnd caller(d, SOCK_SEQPACKET);
  PrintCoded(d, std::string_view("File not found!"),
             {.Foreground = 12, .Beep = 1, .Row = 1, .NewLine = 1, .Center = 1});
  const std::vector<std::string> sends = caller.Sends();
  // An ASSERT, since the next lines index both elements.
  ASSERT_EQ(sends.size(), 2u);
  EXPECT_EQ(sends[0], "\x1b[1;32f\x1b[1;31;40mFile not found!\x1b[0m\a");
  EXPECT_EQ(sends[1], "\r\n");

  const platform::ScreenModel& model = d.Io.Console.Model;
  // Centred: (80 - 15) / 2 = 32 with the half dropped, so the 15 characters fill columns 32 to 46.
  EXPECT_EQ(RowAt(d, 1, 32, 15), "File not found!");
  EXPECT_EQ(platform::CellAt(model, 1, 32).Attr, 0x0C);
  EXPECT_EQ(model.Bells, 0);
  EXPECT_EQ(model.Attr, 0x0F);  // bright white on black after every call
  EXPECT_EQ(d.Cursor.CursorRow, 2);
  EXPECT_EQ(d.Cursor.CursorCol, 1);
}

// Colour codes take up no cells and must not count towards the centring. The text is 30 characters
// long with its codes but 27 without: (80 - 27) / 2 gives column 26, where the full length would
// give 25.
TEST(PrintCoded, SpansColourTheLocalCells) {
  DoorContext d = HeadlessContext();
  PrintCoded(d, std::string_view(" Press (%}ENTER}) to Continue "),
             {.Foreground = 12, .Row = 23, .Column = 1, .Center = 1, .ColorCodes = 1});
  const platform::ScreenModel& model = d.Io.Console.Model;
  EXPECT_EQ(RowAt(d, 23, 26, 27), " Press (ENTER) to Continue ");
  EXPECT_EQ(platform::CellAt(model, 23, 27).Attr, 0x0C);  // "P", light red
  // 0x8F is the blink bit 0x80 over bright white 0x0F. The closing code brings back the call's own
  // colour 12, as the ")" shows.
  EXPECT_EQ(platform::CellAt(model, 23, 34).Attr, 0x8F);  // "E", blinking bright white
  EXPECT_EQ(platform::CellAt(model, 23, 39).Attr, 0x0C);  // ")"
  // The text fills columns 26 to 52, and the cursor rests on the one after it.
  EXPECT_EQ(d.Cursor.CursorCol, 53);
  EXPECT_EQ(d.Cursor.CursorRow, 23);
}

// The link is open here, so the empty list of sends comes from the local mode and not from a
// missing connection.
TEST(PrintCoded, LocalCallSendsNothingAndRingsNoBell) {
  DoorContext d = HeadlessContext();
  CallerEnd caller(d, SOCK_SEQPACKET);
  d.Caller.LocalMode = 1;
  PrintCoded(d, std::string_view("quiet"), {.Beep = 1, .Row = 3, .Column = 4});
  EXPECT_TRUE(caller.Sends().empty());
  EXPECT_EQ(RowAt(d, 3, 4, 5), "quiet");
  EXPECT_EQ(d.Io.Console.Model.Bells, 0);
}

// No row or column is given, so the text starts at the tracked cursor. The codes are dropped even
// though no colour can be sent, and the three letters left move the cursor from column 10 to 13.
TEST(PrintCoded, CallerWithoutAnsiGetsBareTextAndTheConsoleItsPlace) {
  DoorContext d = HeadlessContext();
  CallerEnd caller(d, SOCK_SEQPACKET);
  d.Caller.AnsiMode = 0;
  d.Cursor = {5, 10};
  PrintCoded(d, std::string_view("a^b^c"), {.ColorCodes = 1});
  EXPECT_EQ(caller.All(), "abc");
  EXPECT_EQ(RowAt(d, 5, 10, 3), "abc");
  EXPECT_EQ(d.Cursor.CursorCol, 13);
}

// A std::string is passed by reference and its case is changed in place, so the caller's variable
// differs afterwards. The second print follows the nine characters of the first, hence column 10.
TEST(PrintCoded, LetterCaseChangesTheCallersText) {
  DoorContext d = HeadlessContext();
  std::string text = "Name Here";
  PrintCoded(d, text, {.LetterCase = 1});
  EXPECT_EQ(text, "NAME HERE");
  PrintCoded(d, text, {.LetterCase = -1});
  EXPECT_EQ(text, "name here");
  EXPECT_EQ(RowAt(d, 1, 10, 9), "name here");
}

// There are two local screens to tell apart: the displayed one stays blank while the model takes
// the text as usual. The caller's output doesn't depend on the switch either.
TEST(PrintCoded, LocalDisplayOffShowsNothingLocallyAndTheModelGoesOn) {
  DoorContext d = HeadlessContext();
  CallerEnd caller(d, SOCK_SEQPACKET);
  d.Caller.LocalDisplay = 0;
  ApplyLocalDisplay(d);
  PrintCoded(d, std::string_view("not shown"), {.Row = 2, .Column = 1});
  EXPECT_EQ(platform::RowText(platform::DisplayedScreen(d.Io.Console), 2), std::string(80, ' '));
  EXPECT_EQ(platform::RowText(d.Io.Console.Model, 2).substr(0, 9), "not shown");
  EXPECT_EQ(caller.All(), "\x1b[2;1f\x1b[0;30;40mnot shown\x1b[0m");
}

// The hang-up comes before the print, so the loss is met inside PrintCoded. With the watch on it
// becomes an exception and the event is cleared; with it off the event stays set for a later
// check.
TEST(PrintCoded, LostCarrierThrowsOnlyWhileTheWatchIsOn) {
  for (int16_t watch : {int16_t{0}, int16_t{1}}) {
    SCOPED_TRACE(watch);
    DoorContext d = HeadlessContext();
    CallerEnd caller(d, SOCK_SEQPACKET);
    d.Time.CarrierWatch = watch;
    caller.HangUp();
    const auto print = [&] { PrintCoded(d, std::string_view("gone?"), {.Row = 4, .Column = 1}); };
    if (watch == 1) {
      EXPECT_THROW(print(), platform::CarrierGone);
      EXPECT_FALSE(d.Io.Link.CarrierEvent);  // taken by the throw
    } else {
      EXPECT_NO_THROW(print());
      EXPECT_TRUE(d.Io.Link.CarrierEvent);  // left for the door's own test
    }
    // Either way the text reached the local console and the cursor moved on.
    EXPECT_EQ(RowAt(d, 4, 1, 5), "gone?");
    // Five characters from column 1 leave the cursor on 6. That holds after the throw as well, so
    // the exception must not come before the local write and the cursor's move.
    EXPECT_EQ(d.Cursor.CursorCol, 6);
  }
}

TEST(NewLines, CountsRowsAndExtraLineEndsAtTheBottom) {
  struct Case {
    int16_t start_row, count;
    size_t sends;
    int16_t row, col;
  };
  // A line end above row 23 is one send, and one on row 23 is two. From row 22 a count of 2 gives
  // 1 + 2 = 3 sends, from row 23 it gives 4. A count of zero or less sends nothing and leaves the
  // column alone.
  constexpr Case kCases[] = {
      {5, 0, 0, 5, 17}, {5, 2, 2, 7, 1}, {23, 2, 4, 23, 1}, {22, 2, 3, 23, 1}, {5, -3, 0, 5, 17}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "row " << c.start_row << " count " << c.count);
    DoorContext d = HeadlessContext();
    d.Caller.AnsiMode = 0;  // a plain caller: its lines just scroll
    CallerEnd caller(d, SOCK_SEQPACKET);
    d.Cursor = {c.start_row, 17};
    NewLines(d, c.count);
    const std::vector<std::string> sends = caller.Sends();
    EXPECT_EQ(sends.size(), c.sends);
    for (const std::string& s : sends) EXPECT_EQ(s, "\r\n");
    EXPECT_EQ(d.Cursor.CursorRow, c.row);
    EXPECT_EQ(d.Cursor.CursorCol, c.col);
  }
}

TEST(NewLines, AnsiCallerScrollsFromItsLastRowWhateverItsHeight) {
  // With ANSI every write is placed at its row: from row 23 the caller's screen has to
  // scroll by one, on a terminal of 24, 25 or 50 rows alike, and its cursor comes back
  // to row 23 with the model's.
  DoorContext d = HeadlessContext();
  d.Caller.AnsiMode = -1;
  CallerEnd caller(d, SOCK_SEQPACKET);
  d.Cursor = {22, 5};
  NewLines(d, 2);
  // The first line end goes from row 22 to 23. The second only moves the caller to row 24 on a
  // 25-row terminal, so the third send does the scrolling: row 255 is held to the terminal's last
  // row, the line end there scrolls once, and the cursor is put back on row 23.
  EXPECT_EQ(caller.Sends(),
            (std::vector<std::string>{"\r\n", "\r\n", "\x1b[255;1H\r\n\x1b[23;1H"}));
  EXPECT_EQ(d.Cursor.CursorRow, 23);
}

// Every scroll of the model's rows 1-23 is one scroll of the caller's whole screen, on
// the heights callers' terminals have, and the caller's cursor stays where the model's
// is: the rows, each labelled, agree after the line ends and after the next text.
TEST(NewLines, EveryModelScrollIsOneCallerScroll) {
  struct Case {
    int rows;
    int16_t start_row, count;
    int scrolls;
  };
  // The scrolls expected are the line ends left over once row 23 is reached: from row 21, three
  // line ends use two to get there and scroll once. Row 5 with two never reaches it.
  constexpr Case kCases[] = {{25, 23, 1, 1}, {24, 23, 1, 1}, {25, 23, 3, 3}, {24, 23, 3, 3},
                             {25, 21, 3, 1}, {24, 22, 2, 1}, {25, 5, 2, 0},  {24, 22, 1, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << c.rows << " rows, from row " << c.start_row << ", " << c.count << " line ends");
    DoorContext d = HeadlessContext();
    CallerEnd caller(d, SOCK_STREAM);
    AnsiTerminal terminal(c.rows);
    for (int16_t r = 1; r <= 23; ++r)
      PrintCoded(d, "row " + std::to_string(r), {.Foreground = 10, .Row = r, .Column = 1});
    // Leaves both cursors on the row under test, at a column clear of the labels.
    PrintCoded(d, std::string_view("here"), {.Foreground = 14, .Row = c.start_row, .Column = 17});
    NewLines(d, c.count);
    terminal.Feed(caller.All());
    EXPECT_EQ(terminal.Scrolls, c.scrolls);
    std::string differences = ScreenDifferences(d.Io.Console.Model, terminal);
    EXPECT_TRUE(differences.empty()) << differences;
    EXPECT_EQ(CursorDifference(d.Cursor, terminal), "");
    // No place is given, so this text lands wherever the cursors were left; a caller's cursor
    // astray by a row would show up as a difference in the cells.
    PrintCoded(d, std::string_view("next"), {.Foreground = 12});
    terminal.Feed(caller.All());
    differences = ScreenDifferences(d.Io.Console.Model, terminal);
    EXPECT_TRUE(differences.empty()) << differences;
    EXPECT_EQ(terminal.Unknown, std::vector<std::string>{});
  }
}

TEST(NewLines, LocalScrollKeepsTheStatusBar) {
  DoorContext d = HeadlessContext();
  // A marked cell stands in for the status bar in row 24, which a scroll of rows 1 to 23 must not
  // move.
  platform::PutCell(d.Io.Console.Model, 24, 1, {'S', 0x70});
  PrintCoded(d, std::string_view("top"), {.Row = 1, .Column = 1});
  PrintCoded(d, std::string_view("bottom"), {.Row = 23, .Column = 1});
  // A model cursor left in the bar's rows still ends its line inside rows 1-23.
  platform::PlaceCursor(d.Io.Console.Model, 25, 1);
  // The tracked cursor is still on row 23, so this line end scrolls: "bottom" goes up to row 22,
  // row 23 turns blank and "top" leaves the screen.
  NewLines(d, 1);
  EXPECT_EQ(RowAt(d, 22, 1, 6), "bottom");
  EXPECT_EQ(RowAt(d, 23, 1, 6), "      ");
  EXPECT_EQ(RowAt(d, 1, 1, 3), "   ");
  EXPECT_EQ(platform::CellAt(d.Io.Console.Model, 24, 1).Char, 'S');
}

TEST(ClearScreen, NormalisesTheBackgroundInPlace) {
  struct Case {
    int16_t given, kept;
  };
  // Values from 8 to 31 are brought down to 0 to 7 by dropping multiples of 8: 12 becomes 4, 23
  // and 31 become 7. 32 and 900 become 0, and -2 is left as it is. The result is written back
  // through the reference, so a variable has to be passed to see it.
  constexpr Case kCases[] = {{3, 3},  {8, 0},  {12, 4}, {15, 7},  {16, 0}, {23, 7},
                             {24, 0}, {31, 7}, {32, 0}, {900, 0}, {-2, -2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.given);
    DoorContext d = HeadlessContext();
    int16_t background = c.given;
    ClearScreen(d, background);
    EXPECT_EQ(background, c.kept);
  }
}

TEST(ClearScreen, BothScreensClearedAndTheBarRedrawn) {
  DoorContext d = HeadlessContext();
  CallerEnd caller(d, SOCK_SEQPACKET);
  d.Caller.DoorTitle = "Melodarc";
  PrintCoded(d, std::string_view("old text"), {.Row = 9, .Column = 9});
  // Empties the socket of the first print's output, so that the next read holds the clear alone.
  caller.Sends();
  int16_t background = 12;
  ClearScreen(d, background);
  // Background 12 has become 4, red, which is 41 in ANSI. The colour goes ahead of the erase
  // because terminals that fill with the current background need it set first.
  EXPECT_EQ(caller.All(), "\x1b[1;37;41m\x1b[2J\x1b[1;1H");
  const platform::ScreenModel& model = d.Io.Console.Model;
  EXPECT_EQ(RowAt(d, 9, 9, 8), "        ");
  EXPECT_EQ(platform::CellAt(model, 9, 9).Attr >> 4, 4);  // red background
  EXPECT_EQ(RowAt(d, 25, 60, 9), "HOME=Help");
  EXPECT_EQ(d.Cursor.CursorRow, 1);
  EXPECT_EQ(d.Cursor.CursorCol, 1);
  EXPECT_EQ(model.Row, 1);
  EXPECT_EQ(model.Col, 1);

  d.Caller.AnsiMode = 0;
  PrintCoded(d, std::string_view("plain"), {.Row = 4, .Column = 1});
  caller.Sends();
  ClearScreen(d);
  // Without ANSI there is no colour or place to send; a form feed is the whole clear.
  EXPECT_EQ(caller.All(), "\f");
  EXPECT_EQ(RowAt(d, 4, 1, 5), "     ");
  EXPECT_EQ(RowAt(d, 25, 60, 9), "HOME=Help");
}

// ESC[2J homes the cursor on ANSI.SYS only: the caller's cursor goes home with the
// model's on every terminal, and the line ends that follow start there.
TEST(ClearScreen, TheCallersCursorGoesHomeWithTheModels) {
  for (int rows : {25, 24}) {
    SCOPED_TRACE(rows);
    DoorContext d = HeadlessContext();
    CallerEnd caller(d, SOCK_STREAM);
    AnsiTerminal terminal(rows);
    PrintCoded(d, std::string_view("bottom"), {.Foreground = 11, .Row = 23, .Column = 30});
    ClearScreen(d, 3);
    // Starting from home, two line ends reach row 3 without a scroll. Had the caller's cursor
    // stayed on row 23, a 24-row terminal would scroll on the second one, and on 25 rows the
    // cursors would disagree.
    NewLines(d, 2);
    terminal.Feed(caller.All());
    EXPECT_EQ(CursorDifference(d.Cursor, terminal), "");
    EXPECT_EQ(terminal.Scrolls, 0);
    PrintCoded(d, std::string_view("top"), {.Foreground = 14});
    terminal.Feed(caller.All());
    const std::string differences = ScreenDifferences(d.Io.Console.Model, terminal);
    EXPECT_TRUE(differences.empty()) << differences;
  }
}

TEST(WriteLocal, MusicPlaysOnlyForACallerAtTheLocalKeyboard) {
  for (int16_t local_mode : {int16_t{1}, int16_t{0}}) {
    SCOPED_TRACE(local_mode);
    // Declared before the context and so destroyed after it: the directory outlives the context
    // whose tone output names a file in it.
    testing_support::TempDir dir;
    DoorContext d = HeadlessContext();
    d.Caller.LocalMode = local_mode;
    d.Io.Tone.WavPath = dir / "tune.wav";
    WriteLocal(d, "\x1b[MFT200L8CDE\x0e");
    // Samples are expected in local mode alone. A remote caller's music must leave the door's own
    // tone output empty.
    EXPECT_EQ(d.Io.Tone.WavSamples.empty(), local_mode != 1);
    EXPECT_TRUE(d.Io.Console.Model.MusicDone.empty());
  }
}

}  // namespace
}  // namespace screen
