// The tracked cursor set, taken from the local screen, and stepped back by a backspace.
#include "screen/cursor.h"

#include <algorithm>

#include "platform/console.h"
#include "platform/screen_model.h"
#include "screen/helpers.h"
#include "screen/output.h"

namespace screen {

namespace {

constexpr int kLastRow = 23;
constexpr int kLastCol = 80;

CursorState Clamped(int row, int col) {
  return {static_cast<int16_t>(std::clamp(row, 1, kLastRow)),
          static_cast<int16_t>(std::clamp(col, 1, kLastCol))};
}

}  // namespace

void SetCursor(DoorContext& d, CursorState at) { d.Cursor = Clamped(at.CursorRow, at.CursorCol); }

void CursorFromLocalScreen(DoorContext& d) {
  const platform::ScreenModel& model = d.Io.Console.Model;
  d.Cursor = Clamped(model.Row, model.Col);
}

void EchoBackspace(DoorContext& d) {
  // The local screen knows where its cursor stands (after column 80 it still stands on
  // it), with the display switched off too.
  LocalBackspace(d, d.Cursor.CursorRow, d.Cursor.CursorCol);
  if (d.Caller.LocalMode == 0) SendRemote(d, "\b \b");
  platform::PlaceCursor(d.Io.Console.Model, d.Cursor.CursorRow, d.Cursor.CursorCol);
  platform::RefreshConsole(d.Io.Console);
}

}  // namespace screen
