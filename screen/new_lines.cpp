// NewLines: line ends on both screens; rows 1-23 scroll, the status bar stays.
#include <algorithm>

#include "screen/output.h"
#include "screen/print_coded.h"

namespace screen {

namespace {

constexpr int16_t kLastRow = 23;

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
    if (d.Caller.LocalDisplay == -1) LocalLineEnd(d);
    if (d.Cursor.CursorRow >= kLastRow) {
      d.Cursor.CursorRow = kLastRow;
      SendRemoteUnwatched(d, kCrLf);
    } else {
      ++d.Cursor.CursorRow;
    }
  }
  d.Cursor.CursorCol = 1;
  CheckCarrierEvent(d);
}

}  // namespace screen
