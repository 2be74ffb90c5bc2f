// DrawBox and ClearToEol on both screens: frame, fill, title and shadow in the local cells.
#include "screen/box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/helpers.h"
#include "screen/print_coded.h"
#include "screen/status_line.h"
#include "tests/support/caller_end.h"
#include "tests/support/headless.h"

namespace screen {
namespace {

using testing_support::CallerEnd;
using testing_support::HeadlessContext;

// Draws boxes and clears line ends on a headless door, then reads the result back from the console
// model, cell by cell or as row text. Where the caller's side matters, a CallerEnd is attached
// before the call under test and its sends are compared byte for byte. Rows 1 to 23 are the output
// area; rows 24 and 25 belong to the status bar, and several tests copy the cells beforehand to
// show that these stay untouched. At and Text take rows and columns counted from 1.
platform::Cell At(const DoorContext& d, int row, int col) {
  return platform::CellAt(d.Io.Console.Model, row, col);
}

std::string Text(const DoorContext& d, int row, int col, size_t length) {
  return platform::RowText(d.Io.Console.Model, row).substr(static_cast<size_t>(col - 1), length);
}

// The frame is 61 columns wide and 10 rows high, which leaves 59 columns and rows 9 to 16 inside.
// Its shadow falls on columns 71 and 72 and on row 18.
BoxArgs MainFrame() {
  return {.Top = 8,
          .Left = 10,
          .Bottom = 17,
          .Right = 70,
          .Style = 1,
          .FrameFore = 9,
          .FillFore = 8,
          .FillChar = 32,
          .ShadowBack = 0};
}

// A blue screen with letters under where the shadow falls.
DoorContext BlueScreen() {
  // Cells that nothing else writes to keep attribute 0x1F from this clearing, which is how the
  // tests recognise a place the shadow did not reach.
  DoorContext d = HeadlessContext();
  ClearScreen(d, 1);
  PrintCoded(d, std::string_view("XY"),
             {.Foreground = 14, .Background = 1, .Row = 9, .Column = 71});
  PrintCoded(d, std::string_view("shadow"),
             {.Foreground = 15, .Background = 1, .Row = 18, .Column = 12});
  return d;
}

TEST(DrawBox, MainFrameWithFillAndShadow) {
  DoorContext d = BlueScreen();
  BoxArgs box = MainFrame();
  DrawBox(d, box);

  const std::string top = "\xda" + std::string(59, '\xc4') + "\xbf";
  const std::string bottom = "\xc0" + std::string(59, '\xc4') + "\xd9";
  EXPECT_EQ(Text(d, 8, 10, 61), top);
  EXPECT_EQ(Text(d, 17, 10, 61), bottom);
  for (int row = 9; row <= 16; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Text(d, row, 10, 61), "\xb3" + std::string(59, ' ') + "\xb3");
    EXPECT_EQ(At(d, row, 10).Attr, 0x09);
    EXPECT_EQ(At(d, row, 40).Attr, 0x08);
  }
  EXPECT_EQ(At(d, 8, 10).Attr, 0x09);

  // The shadow keeps the characters and dims them: bright white on blue becomes white
  // on black, yellow on blue brown on black.
  EXPECT_EQ(Text(d, 9, 71, 2), "XY");
  EXPECT_EQ(At(d, 9, 71).Attr, 0x06);  // both cells in the foreground of the last one read
  // Row 9 is left out because its yellow text dims to 6. On the other rows the foreground 15 loses
  // its bright bit and becomes 7.
  for (int row = 10; row <= 17; ++row) EXPECT_EQ(At(d, row, 72).Attr, 0x07) << row;
  EXPECT_EQ(At(d, 8, 71).Attr, 0x1F);   // no shadow beside the top line
  EXPECT_EQ(At(d, 18, 11).Attr, 0x1F);  // the lower shadow starts two columns in
  EXPECT_EQ(Text(d, 18, 12, 6), "shadow");
  // The lower shadow is as wide as the box but shifted by two: columns 10 to 70 become 12 to 72,
  // and column 73 keeps its blue.
  for (int col = 12; col <= 72; ++col) EXPECT_EQ(At(d, 18, col).Attr, 0x07) << col;
  EXPECT_EQ(At(d, 18, 73).Attr, 0x1F);
}

TEST(DrawBox, TopLineWithTitles) {
  struct Case {
    std::string title;
    int left_runs, right_runs;  // -1: the title is dropped
  };
  // Of the 20 columns between the corners, the two end pieces and two blanks around a title take
  // 4. ABCDEF leaves 10 for the line, 5 on each side; ABCDEFG leaves 9, and the odd one goes to
  // the right.
  const Case kCases[] = {
      {"ABCDEF", 5, 5},
      {"ABCDEFG", 4, 5},
      {std::string(16, 'T'), 0, 0},  // exactly W - 4
      {std::string(17, 'T'), -1, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.title.size());
    DoorContext d = HeadlessContext();
    BoxArgs box{.Top = 2,
                .Left = 1,
                .Bottom = 4,
                .Right = 22,
                .Style = 2,
                .FrameFore = 7,
                .Title = c.title,
                .TitleFore = 14,
                .TitleBack = 4};
    DrawBox(d, box);
    std::string want;
    if (c.left_runs < 0) {
      // DrawBox writes to the caller's BoxArgs: a title that does not fit is emptied there, and
      // the top line is drawn without a gap.
      EXPECT_EQ(box.Title, "");
      want = "\xc9" + std::string(20, '\xcd') + "\xbb";
    } else {
      EXPECT_EQ(box.Title, c.title);
      want = "\xc9" + std::string(static_cast<size_t>(c.left_runs), '\xcd') + "\xb5 " + c.title +
             " \xc6" + std::string(static_cast<size_t>(c.right_runs), '\xcd') + "\xbb";
      // This is the blank before the title: left edge, corner, line and end piece come first, so 5
      // line characters put it in column 8. It already has the title's colours, 14 on 4, while the
      // end piece one column earlier keeps the frame's.
      const int q_col = 1 + 1 + c.left_runs + 1;
      EXPECT_EQ(At(d, 2, q_col).Attr, 0x4E);
      EXPECT_EQ(At(d, 2, q_col - 1).Attr, 0x07);
    }
    // Checks the expected string itself, so that a wrong count in the table shows up as such and
    // not as a drawing error.
    EXPECT_EQ(want.size(), 22u);
    EXPECT_EQ(Text(d, 2, 1, 22), want);
  }
}

TEST(DrawBox, StylesFillAndShadowChoices) {
  struct Case {
    int16_t style;
    std::string_view corners;  // top-left, top-right, bottom-left, bottom-right, vertical
  };
  // Styles 1 to 4 have line characters of their own; numbers outside that range, here 0 and 9,
  // draw the frame with blanks.
  constexpr Case kCases[] = {{1, "\xda\xbf\xc0\xd9\xb3"},
                             {2, "\xc9\xbb\xc8\xbc\xba"},
                             {3, "\xd6\xb7\xd3\xbd\xba"},
                             {4, "\xd5\xb8\xd4\xbe\xb3"},
                             {0, "     "},
                             {9, "     "}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.style);
    DoorContext d = BlueScreen();
    // The six letters fill columns 3 to 8 exactly, so an inside fill of even one cell would damage
    // the word.
    PrintCoded(d, std::string_view("inside"), {.Row = 4, .Column = 3});
    BoxArgs box{.Top = 3,
                .Left = 2,
                .Bottom = 5,
                .Right = 9,
                .Style = c.style,
                .FrameFore = 0,
                .FrameBack = 4,
                .FillChar = 'x',
                .ShadowBack = c.style == 9 ? int16_t{8} : int16_t{-1}};
    DrawBox(d, box);
    const std::string got = {
        static_cast<char>(At(d, 3, 2).Char), static_cast<char>(At(d, 3, 9).Char),
        static_cast<char>(At(d, 5, 2).Char), static_cast<char>(At(d, 5, 9).Char),
        static_cast<char>(At(d, 4, 2).Char)};
    EXPECT_EQ(got, c.corners);
    // Black on red, 0 on 4, gives 0x40. A frame made of blanks is painted too, so styles 0 and 9
    // still leave a coloured border.
    EXPECT_EQ(At(d, 3, 2).Attr, 0x40);
    EXPECT_EQ(Text(d, 4, 3, 6), "inside");  // fill 0 on 0: the inside stays
    EXPECT_EQ(At(d, 4, 10).Attr, 0x1F);     // ShadowBack -1 or 8: no shadow
    EXPECT_EQ(At(d, 6, 5).Attr, 0x1F);
  }
}

TEST(DrawBox, ShadowAtTheScreenEdges) {
  DoorContext d = BlueScreen();
  // The side shadow would take columns 80 and 81, and only the first exists. Its attribute 0x27 is
  // the dimmed foreground 7 on the shadow background 2.
  BoxArgs box{
      .Top = 2, .Left = 70, .Bottom = 4, .Right = 79, .Style = 1, .FrameFore = 15, .ShadowBack = 2};
  DrawBox(d, box);
  EXPECT_EQ(At(d, 3, 80).Attr, 0x27);  // one shadow cell beside a box ending at column 79
  EXPECT_EQ(At(d, 4, 1).Attr, 0x1F);   // and nothing wrapped onto the next row
  EXPECT_EQ(At(d, 5, 1).Attr, 0x1F);

  // A box on row 23 casts no shadow into the status bar, nor onto itself.
  const platform::CellCopy bar_before = platform::CopyCells(d.Io.Console.Model);
  BoxArgs low{.Top = 21,
              .Left = 5,
              .Bottom = 23,
              .Right = 20,
              .Style = 1,
              .FrameFore = 15,
              .ShadowBack = 0};
  DrawBox(d, low);
  const platform::CellCopy after = platform::CopyCells(d.Io.Console.Model);
  // The copy runs row by row from index 0, so indexes 1840 to 1999 are rows 24 and 25. The shadow
  // of this box would fall on row 24.
  for (int i = 23 * 80; i < 25 * 80; ++i) EXPECT_EQ(after[i], bar_before[i]) << i;
  EXPECT_EQ(Text(d, 23, 5, 16), "\xc0" + std::string(14, '\xc4') + "\xd9");
}

TEST(DrawBox, SendsEachPieceToTheCaller) {
  DoorContext d = HeadlessContext();
  // A sequenced-packet socket keeps message boundaries, so the test can tell how the output was
  // divided and not just which bytes arrived.
  CallerEnd caller(d, SOCK_SEQPACKET);
  BoxArgs box{.Top = 2, .Left = 3, .Bottom = 4, .Right = 6, .Style = 1, .FrameFore = 9};
  DrawBox(d, box);
  const std::vector<std::string> sends = caller.Sends();
  ASSERT_EQ(sends.size(), 4u);  // top, two verticals, bottom
  // Each piece stands alone: position, colours, characters, reset. Foreground 9 is bright blue on
  // the PC, which ANSI writes as 1;34.
  EXPECT_EQ(sends[0], "\x1b[2;3f\x1b[1;34;40m\xda\xc4\xc4\xbf\x1b[0m");
  EXPECT_EQ(sends[1], "\x1b[3;3f\x1b[1;34;40m\xb3\x1b[0m");
  EXPECT_EQ(sends[2], "\x1b[3;6f\x1b[1;34;40m\xb3\x1b[0m");
  EXPECT_EQ(sends[3], "\x1b[4;3f\x1b[1;34;40m\xc0\xc4\xc4\xd9\x1b[0m");
}

TEST(DrawBox, CornersFarOutsideTheScreen) {
  struct Case {
    int16_t top, left, bottom, right;
  };
  // In the first case right minus left is 65535, more than an int16_t holds. The second has its
  // corners swapped, and the last lies wholly on the status bar rows.
  constexpr Case kCases[] = {{-32768, -32768, 32767, 32767},
                             {32767, 32767, -32768, -32768},
                             {0, 0, 0, 0},
                             {-5, 70, 40, 120},
                             {24, 1, 25, 80}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.top << "," << c.left << "," << c.bottom << "," << c.right);
    DoorContext d = HeadlessContext();
    CallerEnd caller(d, SOCK_SEQPACKET);
    // The bar is drawn before the copy is taken, so the comparison after DrawBox covers its
    // contents.
    DrawStatusLine(d);
    const platform::CellCopy before = platform::CopyCells(d.Io.Console.Model);
    BoxArgs box{.Top = c.top,
                .Left = c.left,
                .Bottom = c.bottom,
                .Right = c.right,
                .Style = 2,
                .FillFore = 1,
                .FillChar = 255,
                .ShadowBack = 0,
                .Title = std::string(500, '\xff')};
    DrawBox(d, box);
    EXPECT_GE(d.Cursor.CursorRow, 1);
    EXPECT_LE(d.Cursor.CursorRow, 23);
    EXPECT_GE(d.Cursor.CursorCol, 1);
    EXPECT_LE(d.Cursor.CursorCol, 80);
    const platform::CellCopy after = platform::CopyCells(d.Io.Console.Model);
    for (int i = 23 * 80; i < 25 * 80; ++i) ASSERT_EQ(after[i], before[i]) << i;
    // Bounds the work as well as the result: two verticals for every row of the first case would
    // make more than 130000 sends.
    EXPECT_LT(caller.Sends().size(), 200u);
  }
}

TEST(ClearToEol, OutsideTheOutputAreaDoesNothing) {
  struct Case {
    int16_t row, col;
  };
  // Each of the first four cases is just outside one limit: rows end at 23, columns run from 1 to
  // 80.
  constexpr Case kCases[] = {{24, 1}, {0, 1}, {23, 0}, {23, 81}, {-1, -1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.row << "," << c.col);
    DoorContext d = BlueScreen();
    CallerEnd caller(d, SOCK_SEQPACKET);
    const platform::CellCopy before = platform::CopyCells(d.Io.Console.Model);
    ClearToEol(d, c.row, c.col, 0);
    EXPECT_TRUE(caller.Sends().empty());
    EXPECT_EQ(platform::CopyCells(d.Io.Console.Model), before);
  }
}

TEST(ClearToEol, ClearsBothScreensWithoutScrolling) {
  DoorContext d = BlueScreen();
  PrintCoded(d, std::string_view("keep me"), {.Row = 22, .Column = 1});
  PrintCoded(d, std::string_view("1234567890"), {.Row = 23, .Column = 1});
  // Attached after the texts are printed, so the sends hold nothing but the output of ClearToEol.
  CallerEnd caller(d, SOCK_SEQPACKET);
  ClearToEol(d, 23, 5, 0);
  const std::vector<std::string> sends = caller.Sends();
  ASSERT_EQ(sends.size(), 3u);
  // The caller's cursor is placed, the line is erased in bright white on black, and the cursor is
  // placed again. The two placements carry an empty text, hence the colours directly followed by a
  // reset.
  EXPECT_EQ(sends[0], "\x1b[23;5f\x1b[0;30;40m\x1b[0m");
  EXPECT_EQ(sends[1], "\x1b[1;37;40m\x1b[0K");
  EXPECT_EQ(sends[2], "\x1b[23;5f\x1b[0;30;40m\x1b[0m");
  EXPECT_EQ(Text(d, 23, 1, 10), "1234      ");
  EXPECT_EQ(At(d, 23, 5).Attr, 0x0F);
  // Had clearing up to column 80 of the last text row scrolled the area, this text would have
  // moved up.
  EXPECT_EQ(Text(d, 22, 1, 7), "keep me");
  EXPECT_EQ(d.Cursor.CursorRow, 23);
  EXPECT_EQ(d.Cursor.CursorCol, 5);

  // In a local logon the tracked cursor stays where it was.
  d.Caller.LocalMode = 1;
  // Only the tracked cursor is set here. Finding the console model on 6, 9 afterwards shows that
  // ClearToEol puts the local cursor back to the tracked position.
  d.Cursor = {6, 9};
  ClearToEol(d, 22, 3, 0);
  EXPECT_EQ(Text(d, 22, 1, 7), "ke     ");
  EXPECT_EQ(d.Cursor.CursorRow, 6);
  EXPECT_EQ(d.Cursor.CursorCol, 9);
  EXPECT_EQ(d.Io.Console.Model.Row, 6);
  EXPECT_EQ(d.Io.Console.Model.Col, 9);
  // The earlier sends were already read, so an empty result means that the local logon sent
  // nothing.
  EXPECT_TRUE(caller.Sends().empty());
}

}  // namespace
}  // namespace screen
