/*
 * Bytes are fed to a ScreenModel, and the cursor, cells, colour attribute, parser state and queued
 * music are then compared with what a PC text screen would hold. Rows and columns count from 1. A
 * new model starts at row 1, column 1 with attribute 0x07 and a scrolling window of rows 1 to 23,
 * which leaves rows 24 and 25 as status rows. Table tests use a new model for each case, while the
 * longer tests keep feeding one model, so their later expectations depend on the earlier steps.
 */
#include "platform/console/screen_model.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

std::string Trimmed(const ScreenModel& m, int row) {
  std::string text = RowText(m, row);
  // On a row of blanks find_last_not_of returns npos, and adding 1 wraps it to 0, so the whole
  // text is erased and the result is empty.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Fills rows 1-25 with the letters a..y so that moved rows can be recognised.
ScreenModel Lettered() {
  ScreenModel m;
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenCols; ++c) PutCell(m, r, c, Cell{uint8_t('a' + r - 1), 0x07});
  return m;
}

TEST(ScreenModel, CursorSequences) {
  struct Case {
    std::string bytes;
    int row, col;
  };
  // Missing or zero parameters count as 1, and positions past an edge stop there: 99;200 lands on
  // 25,80. Tab stops lie 8 columns apart, so column 1 goes to 9 and, after eight letters, column 9
  // goes to 17. The ESC 7 and ESC 8 strings are split because a C++ hex escape takes in every hex
  // digit after it, and "\x1b7" would be one oversized character.
  const Case kCases[] = {
      {"Hello", 1, 6},
      {"\x1b[5;10H", 5, 10},
      {"\x1b[5;10f", 5, 10},
      {"\x1b[7H", 7, 1},
      {"\x1b[;7H", 1, 7},
      {"\x1b[3;3H\x1b[H", 1, 1},
      {"\x1b[0;0H", 1, 1},
      {"\x1b[99;200H", 25, 80},
      {"\x1b[10;10H\x1b[3A", 7, 10},
      {"\x1b[10;10H\x1b[A", 9, 10},
      {"\x1b[10;10H\x1b[0A", 9, 10},
      {"\x1b[10;10H\x1b[2B", 12, 10},
      {"\x1b[10;10H\x1b[5C", 10, 15},
      {"\x1b[10;10H\x1b[4D", 10, 6},
      {"\x1b[40A\x1b[40D", 1, 1},
      {"\x1b[99B\x1b[99C", 25, 80},
      {"\x1b[3;4H\x1b[s\x1b[10;10H\x1b[u", 3, 4},
      {"\x1b[3;4H\x1b"
       "7\x1b[10;10H\x1b"
       "8",
       3, 4},
      {"abc\r", 1, 1},
      {"ab\b", 1, 2},
      {"\b\b", 1, 1},
      {"\t", 1, 9},
      {"abcdefgh\t", 1, 17},
      {"\x1b[1;78H\t\t", 1, 80},
      {"\x1b[5;5H\n", 6, 5},
      {"\x1b[5;5H\f", 1, 1},
      {"\x1b[5;5H\x1b[2J", 1, 1},
      {"\x1b[5;5H\x1b[K\x1b[J", 5, 5},
  };
  for (const auto& c : kCases) {
    // PrintToString shows the control bytes as escapes, so a failing case does not send raw
    // sequences to the terminal running the test.
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    ScreenModel m;
    FeedBytes(m, c.bytes);
    EXPECT_EQ(m.Row, c.row);
    EXPECT_EQ(m.Col, c.col);
  }
}

TEST(ScreenModel, TextEditingControls) {
  ScreenModel m;
  // Backspace moves without erasing: X overwrites c, the carriage return goes back to column 1,
  // and Z overwrites a, which gives ZbX.
  FeedBytes(m, "abc\bX\rZ\x07\x07");
  EXPECT_EQ(Trimmed(m, 1), "ZbX");
  EXPECT_EQ(m.Bells, 2);
  // Bytes that are no control of the PC driver show their glyph (the help bar's arrows).
  FeedBytes(m, "\r\n\x18\x19\x1a\x01\x0e");
  // 0x0E prints as a glyph here because no tune is open; inside a music sequence the same byte
  // ends the tune.
  EXPECT_EQ(RowText(m, 2).substr(0, 5), "\x18\x19\x1a\x01\x0e");
}

TEST(ScreenModel, DeferredWrapAndWindowScroll) {
  ScreenModel m = Lettered();
  PlaceCursor(m, 23, 1);
  // After the 80th character the cursor stays at column 80 and the wrap waits for the next
  // printable one. Wrapping at once would scroll row 1 away here.
  FeedBytes(m, std::string(80, 'Q'));
  // 80 characters fill the bottom row of the window without scrolling.
  EXPECT_EQ(RowText(m, 23), std::string(80, 'Q'));
  EXPECT_EQ(Trimmed(m, 1), std::string(80, 'a'));
  EXPECT_EQ(m.Row, 23);
  EXPECT_EQ(m.Col, 80);
  FeedBytes(m, "R");  // the 81st wraps: the window scrolls, the status rows stay
  // One scroll moves each window row up by one: b reaches row 1 and the Q row goes from 23 to 22,
  // while x and y hold still.
  EXPECT_EQ(RowText(m, 1), std::string(80, 'b'));
  EXPECT_EQ(RowText(m, 22), std::string(80, 'Q'));
  EXPECT_EQ(Trimmed(m, 23), "R");
  EXPECT_EQ(RowText(m, 24), std::string(80, 'x'));
  EXPECT_EQ(RowText(m, 25), std::string(80, 'y'));
  EXPECT_EQ(m.Col, 2);

  FeedBytes(m, "\r\n");  // LF at the window bottom scrolls again
  EXPECT_EQ(RowText(m, 1), std::string(80, 'c'));
  EXPECT_EQ(m.Row, 23);

  // Opened to 25 rows, the whole screen scrolls; 80 blanks on row 25 do not.
  SetWindow(m, 1, 25);
  PlaceCursor(m, 25, 1);
  FeedBytes(m, std::string(80, ' '));
  EXPECT_EQ(RowText(m, 1), std::string(80, 'c'));
  FeedBytes(m, "\n");
  EXPECT_EQ(RowText(m, 1), std::string(80, 'd'));
  // The x row has moved from 24 to 23, which shows that the former status rows now scroll with the
  // rest.
  EXPECT_EQ(RowText(m, 23), std::string(80, 'x'));

  // Below the window the cursor never scrolls it.
  SetWindow(m, 1, 23);
  PlaceCursor(m, 25, 1);
  FeedBytes(m, "\n\n");
  EXPECT_EQ(RowText(m, 1), std::string(80, 'd'));
  EXPECT_EQ(m.Row, 25);
}

TEST(ScreenModel, SetWindowRejectsNonsense) {
  ScreenModel m;
  // A top below the bottom, or equal to it, leaves the window unchanged, whereas limits that are
  // merely out of range are clamped: -3 and 99 become 1 and 25.
  SetWindow(m, 10, 5);
  SetWindow(m, 7, 7);
  EXPECT_EQ(m.WindowTop, 1);
  EXPECT_EQ(m.WindowBottom, 23);
  SetWindow(m, -3, 99);
  EXPECT_EQ(m.WindowTop, 1);
  EXPECT_EQ(m.WindowBottom, 25);
}

TEST(ScreenModel, EraseSequences) {
  struct Case {
    std::string bytes;  // sent with the cursor at row 5, column 5
    int row;
    std::string want_row4, want_row5, want_row6;
  };
  const std::string full(80, 'x');
  const std::string full_e(80, 'e'), full_d(80, 'd'), full_f(80, 'f');
  // The cursor's own cell is erased in both directions. From column 5, K leaves the four letters
  // before it, and 1K blanks columns 1 to 5 and leaves 75. J and 1J do the same on the cursor's
  // row and also clear the rows below or above it. 2J and form feed also send the cursor home.
  const Case kCases[] = {
      {"\x1b[K", 5, full_d, "eeee", full_f},
      {"\x1b[0K", 5, full_d, "eeee", full_f},
      {"\x1b[1K", 5, full_d, "     " + std::string(75, 'e'), full_f},
      {"\x1b[2K", 5, full_d, "", full_f},
      {"\x1b[J", 5, full_d, "eeee", ""},
      {"\x1b[1J", 5, "", "     " + std::string(75, 'e'), full_f},
      {"\x1b[2J", 1, "", "", ""},
      {"\f", 1, "", "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    ScreenModel m = Lettered();
    PlaceCursor(m, 5, 5);
    FeedBytes(m, c.bytes);
    EXPECT_EQ(Trimmed(m, 4), c.want_row4);
    EXPECT_EQ(Trimmed(m, 5), c.want_row5);
    EXPECT_EQ(Trimmed(m, 6), c.want_row6);
    EXPECT_EQ(m.Row, c.row);
  }
  // A full erase reaches the status rows and uses the current colours.
  ScreenModel m = Lettered();
  FeedBytes(m, "\x1b[1;37;44m\x1b[2J");
  // Blue background 1 in the high half, white 7 plus the bright bit 8 in the low half: 0x1F.
  EXPECT_EQ(CellAt(m, 25, 80), (Cell{' ', 0x1F}));
}

TEST(ScreenModel, InsertAndDeleteLinesStayInsideTheWindow) {
  ScreenModel m = Lettered();
  // Row 5 moves to row 7 and row 21 to row 23, so v and w drop out at the window's bottom instead
  // of reaching the status rows. The cursor also returns from column 9 to column 1.
  FeedBytes(m, "\x1b[5;9H\x1b[2L");
  EXPECT_EQ(Trimmed(m, 4), std::string(80, 'd'));
  EXPECT_EQ(Trimmed(m, 5), "");
  EXPECT_EQ(Trimmed(m, 6), "");
  EXPECT_EQ(RowText(m, 7), std::string(80, 'e'));
  EXPECT_EQ(RowText(m, 23), std::string(80, 'u'));
  EXPECT_EQ(RowText(m, 24), std::string(80, 'x'));
  EXPECT_EQ(m.Col, 1);

  m = Lettered();
  // Rows 8 to 23 close up to rows 5 to 20, and the three rows freed at the window's bottom become
  // blank.
  FeedBytes(m, "\x1b[5;1H\x1b[3M");
  EXPECT_EQ(RowText(m, 5), std::string(80, 'h'));
  EXPECT_EQ(RowText(m, 20), std::string(80, 'w'));
  EXPECT_EQ(Trimmed(m, 21), "");
  EXPECT_EQ(Trimmed(m, 23), "");
  EXPECT_EQ(RowText(m, 24), std::string(80, 'x'));

  m = Lettered();  // a count beyond the window blanks to its bottom only
  FeedBytes(m, "\x1b[20;1H\x1b[99M");
  EXPECT_EQ(RowText(m, 19), std::string(80, 's'));
  EXPECT_EQ(Trimmed(m, 20), "");
  EXPECT_EQ(Trimmed(m, 23), "");
  EXPECT_EQ(RowText(m, 24), std::string(80, 'x'));

  m = Lettered();  // on a status row, outside the window: nothing moves
  FeedBytes(m, "\x1b[24;1H\x1b[L");
  EXPECT_EQ(RowText(m, 24), std::string(80, 'x'));
  EXPECT_EQ(RowText(m, 25), std::string(80, 'y'));
}

TEST(ScreenModel, GraphicRenditionInPcColours) {
  struct Case {
    std::string bytes;
    uint8_t attr;
  };
  // The attribute holds the foreground in bits 0-2, bright in bit 3, the background in bits 4-6
  // and blink in bit 7. SGR and the PC number colours with red and blue swapped, so 34;43 gives
  // foreground 1 on background 6, or 0x61. An empty parameter acts as 0, and codes such as 4, 8
  // and 99 change nothing.
  const Case kCases[] = {
      {"\x1b[0m", 0x07},
      {"\x1b[m", 0x07},
      {"\x1b[31m", 0x04},
      {"\x1b[1;31;40m", 0x0C},
      {"\x1b[0;34;43m", 0x61},
      {"\x1b[1;36;41m", 0x4B},
      {"\x1b[32;45m", 0x52},
      {"\x1b[1;33m", 0x0E},
      {"\x1b[30m", 0x00},
      {"\x1b[1;30m", 0x08},
      {"\x1b[5m", 0x87},
      {"\x1b[5;37;44m", 0x97},
      {"\x1b[1;5;37;44m", 0x9F},
      {"\x1b[1m\x1b[22m", 0x07},
      {"\x1b[5m\x1b[25m", 0x07},
      {"\x1b[7m", 0x70},
      {"\x1b[7;27m", 0x07},
      {"\x1b[31;42m\x1b[39;49m", 0x07},
      {"\x1b[1;32;44m\x1b[0m", 0x07},
      {"\x1b[;1m", 0x0F},
      {"\x1b[4;8;99m", 0x07},
      {"\x1b[1;31m\x1b[35m", 0x0D},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    ScreenModel m;
    // The X shows that the attribute reaches the written cell as well as the model's current
    // state.
    FeedBytes(m, c.bytes + "X");
    EXPECT_EQ(m.Attr, c.attr);
    EXPECT_EQ(CellAt(m, 1, 1), (Cell{'X', c.attr}));
  }
  ScreenModel m;
  // Blink set through the attribute byte must be clearable by SGR 25 alone: 0xCE without bit 7 is
  // 0x4E, with the colours and brightness kept.
  SetAttribute(m, 0xCE);  // blinking yellow on red, then the blink off by SGR
  FeedBytes(m, "\x1b[25mX");
  EXPECT_EQ(CellAt(m, 1, 1).Attr, 0x4E);
}

TEST(ScreenModel, MusicIsQueuedAndShowsNothing) {
  ScreenModel m;
  // ESC [ followed directly by M, N or | opens a tune, and 0x0E closes it. The introducing letter
  // is not part of the stored text. The literals are split after \x0e because b, c and d would be
  // read as hex digits.
  FeedBytes(m, "a\x1b[MFT120O4L8CDE\x0e"
               "b\x1b[NMBL4G\x0e"
               "c\x1b[|FL16AB\x0e"
               "d");
  EXPECT_EQ(Trimmed(m, 1), "abcd");
  auto music = TakeMusic(m);
  ASSERT_EQ(music.size(), 3u);
  EXPECT_EQ(music[0], "FT120O4L8CDE");
  EXPECT_EQ(music[1], "MBL4G");
  EXPECT_EQ(music[2], "FL16AB");
  // Taking the tunes empties the queue, so none is handed out twice.
  EXPECT_TRUE(TakeMusic(m).empty());

  // A music sequence split over several writes is still one tune.
  FeedBytes(m, "\x1b[");
  // The parser state lives in the model, so a sequence may break off at any byte and go on in the
  // next call.
  FeedBytes(m, "MF");
  FeedBytes(m, "CDE\x0e");
  EXPECT_EQ(TakeMusic(m), std::vector<std::string>{"FCDE"});

  // With a number, M deletes lines; with "=" it is ignored; neither starts music.
  ScreenModel n = Lettered();
  FeedBytes(n, "\x1b[1;1H\x1b[=2M\x1b[2MZ");
  EXPECT_TRUE(n.MusicDone.empty());
  EXPECT_EQ(n.State, ParseState::Text);
  // Deleting two lines brings the c row to row 1, where Z then replaces its first letter.
  EXPECT_EQ(RowText(n, 1), "Z" + std::string(79, 'c'));
}

TEST(ScreenModel, UnclosedMusicIsCapped) {
  ScreenModel m;
  FeedBytes(m, "\x1b[M" + std::string(100000, 'C') + "\x0e");
  // The closing byte still ends an overlong tune: it is queued cut short, and the parser returns
  // to text.
  ASSERT_FALSE(m.MusicDone.empty());
  EXPECT_LE(m.MusicDone[0].size(), 4096u);
  EXPECT_EQ(m.State, ParseState::Text);
  EXPECT_LE(m.Music.size(), 4096u);
  // Endless tunes never taken do not pile up without bound either.
  for (int i = 0; i < 1000; ++i) FeedBytes(m, "\x1b[MC\x0e");
  EXPECT_LE(m.MusicDone.size(), 100u);
}

TEST(ScreenModel, OtherSequencesAreIgnored) {
  const std::string kCases[] = {
      "\x1b[?25lX",
      "\x1b[?7hX",
      "\x1b(BX",
      "\x1b[5nX",
      "\x1b[6nX",
      "\x1b[2;4rX",
      "\x1b[>1cX",
      "\x1b[1 qX",
      "\x1b\x1b[HX",
      "\x1b[3\x18X",
      "\x1b[1;2\x1a"
      "X",
      "\x1b[" + std::string(100000, '1') + "mX",
      "\x1b[" + std::string(5000, ';') + "HX",
  };
  // Each case ends in an X that must land at row 1, column 1. A sequence ended too early would
  // print its remainder there, and one ended too late would swallow the X. The two very long cases
  // also check that the buffered sequence stays bounded.
  for (const auto& bytes : kCases) {
    SCOPED_TRACE(testing::PrintToString(bytes.substr(0, 12)));
    ScreenModel m;
    FeedBytes(m, bytes);
    EXPECT_EQ(Trimmed(m, 1), "X");
    EXPECT_EQ(m.Attr, 0x07);
    EXPECT_EQ(m.Row, 1);
    EXPECT_EQ(m.Col, 2);
    EXPECT_LE(m.Sequence.size(), 64u);
  }
}

TEST(ScreenModel, CellAccessAndCopy) {
  ScreenModel m;
  PutCell(m, 25, 80, Cell{0xDB, 0xCF});
  // Writes outside the screen are dropped. Without a check on the column, row 1, column 81 would
  // fall on row 2, column 1, which the loop over the copy would reveal.
  PutCell(m, 0, 1, Cell{'!', 0x07});
  PutCell(m, 26, 1, Cell{'!', 0x07});
  PutCell(m, 1, 81, Cell{'!', 0x07});
  EXPECT_EQ(CellAt(m, 25, 80), (Cell{0xDB, 0xCF}));
  EXPECT_EQ(CellAt(m, 26, 1), Cell{});
  EXPECT_EQ(CellAt(m, 1, 0), Cell{});
  CellCopy copy = CopyCells(m);
  // A copied cell packs the attribute in the high byte and the character in the low one, so a
  // blank in 0x07 is 0x0720. Row 25, column 80 is the last index, 24 * 80 + 79 = 1999.
  EXPECT_EQ(copy[kScreenCells - 1], 0xCFDB);
  EXPECT_EQ(copy[0], 0x0720);
  for (int i = 0; i < kScreenCells - 1; ++i) ASSERT_EQ(copy[i], 0x0720) << i;

  SetAttribute(m, 0x1E);
  // Clearing fills with the current attribute and sends the cursor home.
  ClearModel(m);
  EXPECT_EQ(CellAt(m, 25, 80), (Cell{' ', 0x1E}));
  EXPECT_EQ(m.Row, 1);
  EXPECT_EQ(m.Col, 1);
}

}  // namespace
}  // namespace platform
