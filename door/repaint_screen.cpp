// RepaintScreen: a saved copy of the local screen drawn again on both screens, one
// write for each run of one colour.
#include <cstdint>
#include <string>
#include <vector>

#include "door/prompts.h"
#include "door/sysop.h"
#include "platform/console/screen_model.h"
#include "screen/cursor.h"
#include "screen/print_coded.h"

namespace door {

namespace {

constexpr int kRepaintRows = 23;  // rows 24-25, the status bar, are the sysop's own

struct CellColours {
  int16_t Foreground, Background, Blink;
  bool operator==(const CellColours&) const = default;
};

CellColours ColoursOf(uint16_t cell) {
  const auto attr = static_cast<uint8_t>(cell >> 8);
  return {static_cast<int16_t>(attr & 0x0F), static_cast<int16_t>((attr >> 4) & 0x07),
          static_cast<int16_t>(attr >> 7)};
}

// A PC cell of character 0 shows as a blank. Sent as it is, 0 and the bytes that
// terminals obey (bell, backspace, tab, line feed, form feed, carriage return, escape)
// would move the caller's cursor or start a sequence instead of showing a cell.
char Shown(uint16_t cell) {
  const auto ch = static_cast<uint8_t>(cell & 0xFF);
  switch (ch) {
    case 0:
    case 7:
    case 8:
    case 9:
    case 10:
    case 12:
    case 13:
    case 27:
      return ' ';
    default:
      return static_cast<char>(ch);
  }
}

}  // namespace

std::vector<RepaintRun> RepaintRuns(const screen::ScreenCopy& copy) {
  std::vector<RepaintRun> runs;
  for (int row = 0; row < kRepaintRows; ++row) {
    const size_t first = static_cast<size_t>(row) * platform::kScreenCols;
    RepaintRun run;
    CellColours colours = ColoursOf(copy[first]);
    for (int col = 0; col < platform::kScreenCols; ++col) {
      const uint16_t cell = copy[first + static_cast<size_t>(col)];
      const CellColours these = ColoursOf(cell);
      if (!(these == colours)) {
        run.Foreground = colours.Foreground;
        run.Background = colours.Background;
        run.Blink = colours.Blink;
        runs.push_back(std::move(run));
        run = RepaintRun{};
        colours = these;
      }
      run.Text.push_back(Shown(cell));
    }
    run.Foreground = colours.Foreground;
    run.Background = colours.Background;
    run.Blink = colours.Blink;
    run.NewLine = row + 1 < kRepaintRows ? 1 : 0;
    runs.push_back(std::move(run));
  }
  return runs;
}

void RepaintScreen(DoorContext& d, const screen::ScreenCopy& copy) {
  screen::ClearScreen(d, 0);
  for (const RepaintRun& run : RepaintRuns(copy))
    screen::PrintCoded(d, std::string_view(run.Text),
                       {.Foreground = run.Foreground,
                        .Background = run.Background,
                        .Blink = run.Blink,
                        .NewLine = run.NewLine});
}

void RepaintRows(DoorContext& d, int16_t first_row) {
  const screen::CursorState saved = d.Cursor;
  screen::ScreenCopy copy{};
  screen::SaveScreen(d, copy, 0, 1);
  int16_t row = 1;
  bool row_start = true;
  for (const RepaintRun& run : RepaintRuns(copy)) {
    if (row >= first_row) {
      screen::PrintArgs args{
          .Foreground = run.Foreground, .Background = run.Background, .Blink = run.Blink};
      if (row_start) args.Row = row, args.Column = 1;
      screen::PrintCoded(d, std::string_view(run.Text), args);
    }
    row_start = run.NewLine != 0;
    if (row_start) ++row;
  }
  screen::SetCursor(d, saved);
  screen::PrintCoded(
      d, std::string_view(),
      {.Foreground = 15, .Background = 0, .Row = saved.CursorRow, .Column = saved.CursorCol});
}

SavedCall SaveCall(DoorContext& d) {
  SavedCall saved;
  screen::SaveScreen(d, saved.Screen, 0, 1);
  saved.Cursor = d.Cursor;
  saved.KeyBuffer = d.Input.KeyBuffer;
  return saved;
}

void ReturnToCall(DoorContext& d, const SavedCall& saved) {
  PressEnter(d);
  RepaintScreen(d, saved.Screen);
  screen::SetCursor(d, saved.Cursor);
  // An empty write at the saved place moves the caller's cursor there.
  screen::PrintCoded(d, std::string_view(),
                     {.Foreground = 15,
                      .Background = 0,
                      .Row = saved.Cursor.CursorRow,
                      .Column = saved.Cursor.CursorCol});
  d.Input.KeyBuffer = saved.KeyBuffer;
}

}  // namespace door
