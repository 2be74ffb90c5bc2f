// DrawBox: a framed box on both screens, every piece written through PrintCoded with
// colour codes off, and a shadow that re-colours what the local console shows beside it.
#include "screen/box.h"

#include <algorithm>
#include <array>
#include <string>

#include "screen/print_coded.h"

namespace screen {

namespace {

struct Frame {
  char TopLeft, TopRight, BottomLeft, BottomRight, Vertical, Horizontal, TitleLeft, TitleRight;
};

constexpr Frame MakeFrame(int tl, int tr, int bl, int br, int v, int h, int lt, int rt) {
  return {static_cast<char>(tl), static_cast<char>(tr), static_cast<char>(bl),
          static_cast<char>(br), static_cast<char>(v),  static_cast<char>(h),
          static_cast<char>(lt), static_cast<char>(rt)};
}

// Code page 437 pieces: 1 single, 2 double, 3 double sides, 4 double top and bottom.
constexpr std::array<Frame, 5> kFrames = {
    MakeFrame(32, 32, 32, 32, 32, 32, 32, 32),
    MakeFrame(218, 191, 192, 217, 179, 196, 180, 195),
    MakeFrame(201, 187, 200, 188, 186, 205, 181, 198),
    MakeFrame(214, 183, 211, 189, 186, 196, 180, 195),
    MakeFrame(213, 184, 212, 190, 179, 205, 181, 198),
};

// A run longer than the screen is wide can never show on one line; capping it keeps
// a box with absurd corners from building megabytes of output.
constexpr int64_t kMaxRun = 80;
// Rows above -1 or below 26 are all clamped to the same row by PrintCoded and read no
// shadow cells, so one of each stands for all of them.
constexpr int64_t kFirstDistinctRow = -1, kLastDistinctRow = 26;

std::string Run(int64_t count, char piece) {
  return std::string(static_cast<size_t>(std::clamp<int64_t>(count, 0, kMaxRun)), piece);
}

int16_t Position(int64_t value) {
  return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

void Put(DoorContext& d, std::string_view text, int16_t fore, int16_t back, int64_t row = 0,
         int64_t col = 0) {
  PrintCoded(
      d, text,
      {.Foreground = fore, .Background = back, .Row = Position(row), .Column = Position(col)});
}

// Re-colours the cells [first_col, last_col] of row: their characters written again in
// the dimmed foreground of the last one, on the shadow background. Only cells of the
// shared output area (rows 1-23) are taken: the status bar is the sysop's alone.
void Shadow(DoorContext& d, const BoxArgs& box, int64_t row, int64_t first_col, int64_t last_col) {
  if (row < 1 || row > 23) return;
  std::string text;
  int16_t fore = 8;
  for (int64_t col = std::max<int64_t>(first_col, 1); col <= std::min<int64_t>(last_col, 80);
       ++col) {
    const platform::Cell cell =
        platform::CellAt(d.Io.Console.Model, static_cast<int>(row), static_cast<int>(col));
    text += static_cast<char>(cell.Char);
    fore = static_cast<int16_t>((cell.Attr & 0x0F) - 8);
    if (fore < 1) fore = 8;
  }
  if (text.empty()) return;
  Put(d, text, fore, box.ShadowBack, row, std::max<int64_t>(first_col, 1));
}

}  // namespace

void DrawBox(DoorContext& d, BoxArgs& box) {
  const Frame& f = kFrames[(box.Style >= 1 && box.Style <= 4) ? box.Style : 0];
  const int64_t width = int64_t{box.Right} - box.Left - 1;
  const bool fill = box.FillFore != 0 || box.FillBack != 0;
  const bool shadow = box.ShadowBack >= 0 && box.ShadowBack <= 7;

  if (static_cast<int64_t>(box.Title.size()) > width - 4) box.Title.clear();
  if (!box.Title.empty()) {
    const std::string q = " " + box.Title + " ";
    const int64_t spare = width - static_cast<int64_t>(q.size());
    const int64_t p = spare / 2 - 1;
    Put(d, f.TopLeft + Run(p, f.Horizontal) + f.TitleLeft, box.FrameFore, box.FrameBack, box.Top,
        box.Left);
    Put(d, q, box.TitleFore, box.TitleBack);
    Put(d, f.TitleRight + Run(spare % 2 != 0 ? p + 1 : p, f.Horizontal) + f.TopRight, box.FrameFore,
        box.FrameBack);
  } else {
    Put(d, f.TopLeft + Run(width, f.Horizontal) + f.TopRight, box.FrameFore, box.FrameBack, box.Top,
        box.Left);
  }

  const std::string vertical(1, f.Vertical);
  const std::string filler = Run(width, static_cast<char>(box.FillChar & 0xFF));
  const int64_t first_row = std::max<int64_t>(int64_t{box.Top} + 1, kFirstDistinctRow);
  const int64_t last_row = std::min<int64_t>(int64_t{box.Bottom} - 1, kLastDistinctRow);
  for (int64_t row = first_row; row <= last_row; ++row) {
    Put(d, vertical, box.FrameFore, box.FrameBack, row, box.Left);
    if (fill) Put(d, filler, box.FillFore, box.FillBack);
    Put(d, vertical, box.FrameFore, box.FrameBack, row, box.Right);
    if (shadow) Shadow(d, box, row, int64_t{box.Right} + 1, int64_t{box.Right} + 2);
  }

  Put(d, f.BottomLeft + Run(width, f.Horizontal) + f.BottomRight, box.FrameFore, box.FrameBack,
      box.Bottom, box.Left);
  if (shadow) {
    Shadow(d, box, box.Bottom, int64_t{box.Right} + 1, int64_t{box.Right} + 2);
    Shadow(d, box, int64_t{box.Bottom} + 1, int64_t{box.Left} + 2, int64_t{box.Right} + 2);
  }
}

}  // namespace screen
