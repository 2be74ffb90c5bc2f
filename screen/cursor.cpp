// The tracked cursor set, taken from the local screen, and stepped back by a backspace.
#include "screen/cursor.h"

#include <algorithm>
#include <string>

#include "platform/console/console.h"
#include "platform/console/screen_model.h"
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

// A blank on the cell, the cursor left on it.
std::string PlacedBlank(const CursorState& at) {
  const std::string place = std::string(kEsc) + "[" + std::to_string(at.CursorRow) + ";" +
                            std::to_string(at.CursorCol) + "f";
  return place + " " + place;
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
  const bool on_column_80 = d.Io.Console.Model.WrapPending;
  LocalBackspace(d, d.Cursor.CursorRow, d.Cursor.CursorCol);
  if (d.Caller.LocalMode == 0) {
    // After a character in column 80 a terminal's backspace goes to column 79 on some
    // terminals and stays on 80 on others: the blank is placed on the cell instead.
    if (on_column_80 && d.Caller.AnsiMode != 0)
      SendRemote(d, PlacedBlank(d.Cursor));
    else
      SendRemote(d, "\b \b");
  }
  platform::PlaceCursor(d.Io.Console.Model, d.Cursor.CursorRow, d.Cursor.CursorCol);
  platform::RefreshConsole(d.Io.Console);
}

}  // namespace screen
