// A terminal that mirrors the screen model: what it shows now, and the bytes that bring
// it up to date (only the cells that changed, at absolute positions, PC attributes as
// SGR, code page 437 as UTF-8; the terminal's own scrolling is never used). Pure: the
// caller writes the bytes wherever the terminal is.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/screen_model.h"

namespace platform {

// What a terminal shows now: the cells drawn, the cursor, and the terminal's size (a
// terminal smaller than 80 x 25 shows the top-left part).
struct Mirror {
  std::array<Cell, kScreenCells> Cells{};
  bool Valid = false;  // false: what it shows is unknown, every cell is drawn next
  int Row = 0, Col = 0;
  bool CursorVisible = true;
  int Rows = kScreenRows, Cols = kScreenCols;
};

// Colours off and the terminal cleared: after it every cell is drawn again.
constexpr std::string_view kClearTerminal = "\x1b[0m\x1b[2J";

// Cells First to Last of one row, which the terminal shows otherwise than the model.
struct ChangedSpan {
  int Row = 0, First = 0, Last = 0;
  bool operator==(const ChangedSpan&) const = default;
};
// Within the terminal's size, row by row.
std::vector<ChangedSpan> ChangedCells(const Mirror& shown, const ScreenModel& model);
// The spans' cells as the model holds them: what a copy of the model far away needs.
struct CellRun {
  int Row = 1, First = 1;
  std::vector<Cell> Cells;
  bool operator==(const CellRun&) const = default;
};
std::vector<CellRun> RunsOf(const ScreenModel& model, const std::vector<ChangedSpan>& spans);
// Runs written into such a copy; cells beyond 80 x 25 are left out.
void PutRuns(ScreenModel& model, const std::vector<CellRun>& runs);
// The bytes that draw the spans (the cursor hidden meanwhile) and then put the cursor
// where the model has it, as far as the terminal's size allows.
std::string RenderChanges(const Mirror& shown, const ScreenModel& model,
                          const std::vector<ChangedSpan>& spans);
// Brings shown up to date with model and returns the bytes that do it on the terminal
// ("" when nothing changed). A clearing prefix (kClearTerminal, or one that ends in it)
// goes first, and everything is drawn after it.
std::string UpdateMirror(Mirror& shown, const ScreenModel& model,
                         std::string_view clearing_prefix = {});

// One row of the model as the mirror draws it, colours included.
std::string RenderCellsUtf8(const ScreenModel& model, int row);
// CP437 byte to Unicode code point, with the PC glyphs for 1-31 and 127.
char32_t Cp437ToUnicode(uint8_t byte);
std::string Utf8(char32_t code_point);

}  // namespace platform
