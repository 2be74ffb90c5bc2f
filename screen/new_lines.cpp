// NewLines: line ends on both screens; rows 1-23 scroll, the status bar stays.
#include <algorithm>
#include <string_view>

#include "screen/output.h"
#include "screen/print_coded.h"

namespace screen {

namespace {

constexpr int16_t kLastRow = 23;
// To the terminal's last row (a position past the bottom is clamped), a line end that
// scrolls its whole screen by one, and back to row 23, where the model's cursor stays:
// one scroll on a terminal of 24 or 25 rows alike, with positioning alone.
constexpr std::string_view kBottomCrLf = "\x1b[255;1H\r\n\x1b[23;1H";

// The local line end happens inside the output window: a model cursor left below it
// is first put back on the tracked row.
void LocalLineEnd(DoorContext& d) {
  platform::ScreenModel& model = d.Io.Console.Model;
  if (model.Row < model.WindowTop || model.Row > model.WindowBottom) {
    const int row = std::clamp<int>(d.Cursor.CursorRow, model.WindowTop, model.WindowBottom);
    platform::PlaceCursor(model, row, model.Col);
  }
  WriteLocal(d, kCrLf);
}

}  // namespace

void NewLines(DoorContext& d, int16_t count) {
  if (count < 1) return;
  for (int16_t i = 0; i < count; ++i) {
    SendRemoteUnwatched(d, kCrLf);
    LocalLineEnd(d);
    if (d.Cursor.CursorRow >= kLastRow) {
      d.Cursor.CursorRow = kLastRow;
      // Every ANSI write is placed at its row, so the caller's screen must scroll by
      // one line whatever its height: a second line end from row 24 of an 80x25
      // terminal would not scroll it, and the next line would overwrite row 23. A
      // caller without ANSI gets the second line end as it is.
      SendRemoteUnwatched(d, d.Caller.AnsiMode != 0 ? kBottomCrLf : kCrLf);
    } else {
      ++d.Cursor.CursorRow;
    }
  }
  d.Cursor.CursorCol = 1;
  CheckCarrierEvent(d);
}

}  // namespace screen
