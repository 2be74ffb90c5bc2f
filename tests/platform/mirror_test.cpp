/*
 * Checks how a record of what a terminal shows is compared with a screen model, and which escape
 * sequences bring the terminal up to date. Bytes fed to the model change it, ChangedCells reports
 * the differing spans, and UpdateMirror returns the bytes to send while updating the record, so a
 * second call with an unchanged model returns nothing.
 */
#include "platform/console/mirror.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// A mirror that shows what model shows now.
Mirror ShowingNow(const ScreenModel& model, int rows = kScreenRows, int cols = kScreenCols) {
  Mirror shown;
  shown.Rows = rows;
  shown.Cols = cols;
  // The returned bytes are dropped, since only the state left in shown is wanted as the baseline.
  UpdateMirror(shown, model);
  return shown;
}

TEST(Mirror, ChangedCellsAreSpansWithinTheTerminal) {
  ScreenModel before;
  FeedBytes(before, "\x1b[2;1Hsame row\x1b[5;70Htail of a row");
  struct Case {
    const char* what;
    std::string bytes;
    int rows, cols;
    std::vector<ChangedSpan> want;
  };
  // Spans are row, first column and last column, counted from 1 and inclusive. In "two apart", S
  // replaces the s in column 1 and X the r of "row" in column 6, so the equal cells between them
  // split the change in two.
  const Case kCases[] = {
      {"nothing", "", 25, 80, {}},
      {"one cell", "\x1b[2;3HM", 25, 80, {{2, 3, 3}}},
      {"two apart", "\x1b[2;1HS\x1b[2;6HX", 25, 80, {{2, 1, 1}, {2, 6, 6}}},
      {"a run", "\x1b[3;10Habc", 25, 80, {{3, 10, 12}}},
      {"colour only", "\x1b[2;1H\x1b[31ms", 25, 80, {{2, 1, 1}}},
      {"past the terminal's right", "\x1b[2;1HS\x1b[2;60Hzz", 25, 40, {{2, 1, 1}}},
      {"below the terminal", "\x1b[24;1Hbar", 20, 80, {}},
      {"the status rows", "\x1b[25;79Hxy", 25, 80, {{25, 79, 80}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ScreenModel after = before;
    const Mirror shown = ShowingNow(before, c.rows, c.cols);
    FeedBytes(after, c.bytes);
    EXPECT_EQ(ChangedCells(shown, after), c.want);
  }
  // A mirror never updated matches nothing, so even the blank row 1 is reported at full width.
  Mirror unknown;
  unknown.Rows = 2;
  EXPECT_EQ(ChangedCells(unknown, before), (std::vector<ChangedSpan>{{1, 1, 80}, {2, 1, 80}}));
}

TEST(Mirror, UpdatesDrawOnlyWhatChangedAndKeepTheCursor) {
  ScreenModel model;
  FeedBytes(model, "\x1b[1;33;44mWelcome\x1b[0m");
  Mirror shown;
  const std::string first = UpdateMirror(shown, model);
  EXPECT_NE(first.find("Welcome"), std::string::npos);
  EXPECT_TRUE(shown.Valid);
  EXPECT_EQ(UpdateMirror(shown, model), "") << "nothing changed, nothing drawn";

  FeedBytes(model, "\x1b[3;3HZ");
  EXPECT_EQ(UpdateMirror(shown, model),
            "\x1b[?25l\x1b[3;3H\x1b[0;37;40mZ\x1b[3;4H\x1b[?25h");  // hidden while drawn
  PlaceCursor(model, 10, 20);
  EXPECT_EQ(UpdateMirror(shown, model), "\x1b[10;20H");
  model.CursorVisible = false;
  EXPECT_EQ(UpdateMirror(shown, model), "\x1b[?25l");

  // A clearing prefix: everything again after it.
  const std::string again = UpdateMirror(shown, model, kClearTerminal);
  EXPECT_EQ(again.rfind(kClearTerminal, 0), 0u);
  EXPECT_NE(again.find("Welcome"), std::string::npos);
  EXPECT_NE(again.find("Z"), std::string::npos);

  // A small terminal: the cursor where the terminal can show it.
  Mirror small = ShowingNow(model, 20, 40);
  PlaceCursor(model, 25, 80);
  // Row 25 becomes 20 and column 80 becomes 40. The move is sent although the cursor is still
  // hidden from above.
  EXPECT_EQ(UpdateMirror(small, model), "\x1b[20;40H");
}

}  // namespace
}  // namespace platform
