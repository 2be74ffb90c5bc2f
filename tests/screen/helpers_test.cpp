// The local-console helpers: screen copy, giant letters, backspace, attribute arithmetic.
#include "screen/helpers.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/headless.h"

namespace screen {
namespace {

using testing_support::HeadlessContext;

// Runs the local-console helpers on a headless door and checks single cells of the console model,
// with rows and columns counted from 1. The banner tests put a small font into the context, or
// mark it as tried without one, so that their result does not depend on the machine; one test
// alone looks for the real console font. Backspace is checked through both the position it reports
// and the cells it leaves, and the attribute arithmetic in both directions.
platform::Cell At(const DoorContext& d, int row, int col) {
  return platform::CellAt(d.Io.Console.Model, row, col);
}

TEST(SaveScreen, CharacterLowAttributeHighRowByRow) {
  DoorContext d = HeadlessContext();
  platform::PutCell(d.Io.Console.Model, 1, 1, {'A', 0x1E});
  platform::PutCell(d.Io.Console.Model, 2, 1, {'B', 0x4F});
  platform::PutCell(d.Io.Console.Model, 25, 80, {'Z', 0x70});
  ScreenCopy copy{};
  SaveScreen(d, copy);
  // The character is the low byte and the attribute the high one: A is 0x41, so with 0x1E the word
  // is 0x1E41. Row 2 starts at index 80, and an untouched cell is a blank in attribute 7.
  EXPECT_EQ(copy[0], 0x1E41);
  EXPECT_EQ(copy[80], 0x4F42);
  EXPECT_EQ(copy[1999], 0x705A);
  EXPECT_EQ(copy[1], 0x0720);
}

// A font where 'A' has three marked rows, so every bit position is checked.
platform::Font8x8 TestFont() {
  platform::Font8x8 font{};
  // One byte for each row from the top, with the highest bit on the left. For a letter at row 8,
  // column 20, 0x80 marks column 20, 0x01 column 27, and the final 0x18 columns 23 and 24 of row
  // 15.
  font['A'] = {0x80, 0x01, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x18};
  return font;
}

TEST(BigBanner, SetBitsBecomeTheFillCharacter) {
  DoorContext d = HeadlessContext();
  // With FontTried set, BigBanner uses the font as it stands here and does not look for the
  // console's own.
  d.Io.FontTried = true;
  d.Io.Font = TestFont();
  platform::PutCell(d.Io.Console.Model, 8, 21, {'k', 0x07});
  BigBanner(d, "AA", "#", 8, 20, 207);
  EXPECT_EQ(At(d, 8, 20), (platform::Cell{'#', 207}));
  EXPECT_EQ(At(d, 8, 21), (platform::Cell{'k', 0x07}));  // clear bits leave the cell
  EXPECT_EQ(At(d, 9, 27), (platform::Cell{'#', 207}));
  EXPECT_EQ(At(d, 9, 26).Char, ' ');
  for (int col = 20; col <= 35; ++col) EXPECT_EQ(At(d, 10, col).Char, '#') << col;
  EXPECT_EQ(At(d, 15, 23).Char, '#');
  EXPECT_EQ(At(d, 15, 31).Char, '#');  // the second letter eight columns on
  EXPECT_EQ(At(d, 16, 23).Char, ' ');

  BigBanner(d, "A", "", 1, 1, 0x0E);
  EXPECT_EQ(At(d, 1, 1), (platform::Cell{219, 0x0E}));  // empty fill: the full block
}

TEST(BigBanner, ClippedAtTheEdgesAndTextWithoutTheFont) {
  DoorContext d = HeadlessContext();
  d.Io.FontTried = true;
  d.Io.Font = TestFont();
  const platform::CellCopy before = platform::CopyCells(d.Io.Console.Model);
  // Three columns of the first letter fit. Row 24 gets the 0xFF byte, so without clipping its
  // column 81 would land on column 1 of row 25.
  BigBanner(d, std::string(5000, 'A'), "#", 22, 78, 207);
  EXPECT_EQ(At(d, 24, 78).Char, '#');
  EXPECT_EQ(At(d, 24, 80).Char, '#');
  EXPECT_EQ(At(d, 25, 1), platform::Cell{});  // nothing wrapped round
  BigBanner(d, "A", "#", -30000, -30000, 207);
  BigBanner(d, "A", "#", 32767, 32767, 207);
  const platform::CellCopy after = platform::CopyCells(d.Io.Console.Model);
  for (int i = 0; i < 21 * 80; ++i) ASSERT_EQ(after[i], before[i]) << i;

  DoorContext plain = HeadlessContext();
  plain.Io.FontTried = true;  // tried, and no font
  BigBanner(plain, "ERROR!", "#", 8, 20, 207);
  EXPECT_EQ(platform::RowText(plain.Io.Console.Model, 8).substr(19, 6), "ERROR!");
  EXPECT_EQ(At(plain, 8, 20).Attr, 207);
  // Six of the 300 characters fit from column 75 on; the plain text is cut at the edge as well and
  // does not continue on row 4.
  BigBanner(plain, std::string(300, 'x'), "#", 3, 75, 207);
  EXPECT_EQ(platform::RowText(plain.Io.Console.Model, 3).substr(74, 6), "xxxxxx");
  EXPECT_EQ(At(plain, 4, 1), platform::Cell{});
}

TEST(BigBanner, LoadsTheConsoleFontOnce) {
  DoorContext d = HeadlessContext();
  BigBanner(d, "E", "#", 8, 20, 207);
  EXPECT_TRUE(d.Io.FontTried);
  // Whether a font is found depends on the machine, so its absence skips the rest and does not
  // fail the test.
  if (!d.Io.Font) GTEST_SKIP() << "no PC console font installed";
  int marked = 0;
  for (int row = 8; row < 16; ++row)
    for (int col = 20; col < 28; ++col) marked += At(d, row, col).Char == '#';
  // The shape of the real letter is not known here, so the test asks only for more than 10 marked
  // cells out of 64.
  EXPECT_GT(marked, 10);
}

TEST(LocalBackspace, BlanksTheCellBeforeTheCursor) {
  struct Case {
    std::string_view name;
    int row, col;
    bool wrapped;  // 80 characters written up to the cursor's row
    int16_t want_row, want_col;
  };
  constexpr Case kCases[] = {{"mid-line", 5, 10, false, 5, 9},
                             {"column 1 goes to the row above", 5, 1, false, 4, 80},
                             {"home stays", 1, 1, false, 1, 1},
                             {"after column 80", 3, 1, true, 3, 80}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DoorContext d = HeadlessContext();
    platform::ScreenModel& model = d.Io.Console.Model;
    // Five full rows leave no blank at the start, so the blanked cell can be found by counting.
    for (int r = 1; r <= 5; ++r) {
      platform::PlaceCursor(model, r, 1);
      platform::WriteConsole(d.Io.Console, std::string(80, 'x'));
    }
    if (c.wrapped) {
      platform::PlaceCursor(model, c.row, 1);
      // After 80 characters the cursor waits on column 80 behind the last one, so the backspace
      // must blank column 80 and not 79.
      platform::WriteConsole(d.Io.Console, std::string(80, 'y'));
    } else {
      platform::PlaceCursor(model, c.row, c.col);
    }
    int16_t row = 0, col = 0;
    LocalBackspace(d, row, col);
    EXPECT_EQ(row, c.want_row);
    EXPECT_EQ(col, c.want_col);
    EXPECT_EQ(At(d, row, col).Char, ' ');
    // Only that one cell changed.
    int blanks = 0;
    for (int r = 1; r <= 5; ++r)
      for (int k = 1; k <= 80; ++k) blanks += At(d, r, k).Char == ' ';
    // This holds at home too: with no cell before the cursor, the one in row 1, column 1 is
    // blanked.
    EXPECT_EQ(blanks, 1);
  }
}

TEST(Attributes, BothDirections) {
  struct Case {
    int16_t fore, back;
    uint8_t attr;
  };
  // A foreground of 16 or more sets the blink bit: 31 on 4 is 15 + 0x40 + 0x80 = 207. Higher bits
  // are dropped, so 47 counts as 15.
  constexpr Case kCases[] = {{31, 4, 207}, {15, 0, 0x0F}, {7, 1, 0x17},   {16, 7, 0xF0},
                             {0, 0, 0x00}, {12, 9, 0x9C}, {31, 15, 0xFF}, {47, 2, 0x2F}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.fore << " on " << c.back);
    EXPECT_EQ(AttrFromColors(c.fore, c.back), c.attr);
  }
  for (int fore = 0; fore < 32; ++fore) {
    // Backgrounds stop at 7 because the fourth background bit is the blink bit: 12 on 9 gives
    // 0x9C, which reads back as 28 on 1.
    for (int back = 0; back < 8; ++back) {
      int16_t f = -1, b = -1;
      ColorsFromAttr(AttrFromColors(static_cast<int16_t>(fore), static_cast<int16_t>(back)), f, b);
      EXPECT_EQ(f, fore);
      EXPECT_EQ(b, back);
    }
  }
}

}  // namespace
}  // namespace screen
