// The tests' caller terminal itself: the few rules the screen comparisons rest on.
#include "tests/support/ansi_terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing_support::AnsiTerminal;

// Feeds byte strings to a terminal and compares its cursor, cells and attributes with values
// written out by hand. The table test starts each case on a new terminal and also requires Unknown
// to be empty, so a sequence the terminal did not understand cannot pass unnoticed. The second
// test provokes such sequences on purpose.
TEST(AnsiTerminal, BytesToScreen) {
  struct Case {
    std::string name, bytes;
    int rows;
    int row, col;  // the cursor afterwards
    bool wrap_pending;
    int scrolls;
    std::string row1;  // the start of row 1
  };
  const std::string x80(80, 'x');
  // The music literal is split before b because b is a hex digit and would join the \x0e escape.
  // The last case gives its length, 3, since the string would otherwise end at the NUL.
  const Case kCases[] = {
      {"80 characters wait at column 80", x80, 25, 1, 80, true, 0, "xx"},
      {"the 81st goes to the next row", x80 + "y", 25, 2, 2, false, 0, "xx"},
      {"CR leaves the pending wrap", x80 + "\ry", 25, 1, 2, false, 0, "yx"},
      {"BS from the pending wrap goes to column 79", x80 + "\b", 25, 1, 79, false, 0, "xx"},
      {"BS stops at column 1", "\b\bab", 25, 1, 3, false, 0, "ab"},
      {"a row past the bottom is the last row", "\x1b[255;1H", 24, 24, 1, false, 0, "  "},
      {"a line end on the last row scrolls the whole screen", "a\x1b[25;1H\r\n", 25, 25, 1, false,
       1, "  "},
      {"24 rows scroll from row 24", "a\x1b[24;1H\r\nb", 24, 24, 2, false, 1, "  "},
      {"erasing the screen leaves the cursor", "\x1b[5;7Hab\x1b[2J", 25, 5, 9, false, 0, "  "},
      {"erasing the line from the cursor", "abcd\x1b[1;3H\x1b[0K", 25, 1, 3, false, 0, "ab  "},
      {"music is played, not shown",
       "a\x1b[MFT120CDE\x0e"
       "b\x1b[=2M",
       25, 1, 3, false, 0, "ab "},
      {"NUL and DEL show nothing", std::string("a\0\x7f", 3) + "b", 25, 1, 3, false, 0, "ab "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    AnsiTerminal terminal(c.rows);
    terminal.Feed(c.bytes);
    EXPECT_EQ(terminal.Row, c.row);
    EXPECT_EQ(terminal.Col, c.col);
    EXPECT_EQ(terminal.WrapPending, c.wrap_pending);
    EXPECT_EQ(terminal.Scrolls, c.scrolls);
    // Only the start of the row is compared, so blanks in row1 matter: "ab  " shows that columns 3
    // and 4 of abcd were erased.
    EXPECT_EQ(terminal.RowText(1).substr(0, c.row1.size()), c.row1);
    EXPECT_EQ(terminal.Unknown, std::vector<std::string>{});
  }
}

TEST(AnsiTerminal, ColoursAndWhatItDoesNotKnow) {
  AnsiTerminal terminal;
  // ANSI numbers red 1 and blue 4, the PC attribute the other way round: 1;31;44 becomes 12 on 1,
  // 0x1C. Blinking sets the top bit, so 5;33;40 is 0x80 plus 6.
  terminal.Feed("\x1b[1;31;44mA\x1b[0m\x1b[5;33;40mB\x1b[0mC");
  EXPECT_EQ(testing_support::PcAttribute(terminal.At(1, 1)), 0x1C);  // light red on blue
  EXPECT_EQ(testing_support::PcAttribute(terminal.At(1, 2)), 0x86);  // blinking brown
  EXPECT_EQ(testing_support::PcAttribute(terminal.At(1, 3)), 0x07);
  terminal.Feed("\x1b[2;20r\x1b[?25l\x1bM\t");
  EXPECT_EQ(terminal.Unknown,
            (std::vector<std::string>{"ESC[2;20r", "ESC[?25l", "ESC M", "control 9"}));
}

}  // namespace
