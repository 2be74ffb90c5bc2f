// ClearToEol: a line cleared from a position to its end on both screens.
#include <string>

#include "screen/helpers.h"
#include "screen/output.h"
#include "screen/print_coded.h"

namespace screen {

void ClearToEol(DoorContext& d, int16_t row, int16_t column, int16_t background) {
  if (row < 1 || row > 23 || column < 1 || column > 80) return;
  const ColorPieces pieces = ColorSequence(15, background, d.Caller.ColorMode);
  const std::string clear = pieces.ForePiece + pieces.BackPiece + std::string(kEsc) + "[0K";

  // No line end after the erase: on row 23 it would scroll the local output area away
  // from what the caller sees.
  platform::PlaceCursor(d.Io.Console.Model, row, column);
  WriteLocal(d, clear);
  if (d.Caller.LocalMode == 0) {
    PrintCoded(d, std::string_view(), {.Row = row, .Column = column});
    SendRemote(d, clear);
  }
  PrintCoded(d, std::string_view(), {.Row = d.Cursor.CursorRow, .Column = d.Cursor.CursorCol});
  platform::PlaceCursor(d.Io.Console.Model, d.Cursor.CursorRow, d.Cursor.CursorCol);
  platform::RefreshConsole(d.Io.Console);
}

}  // namespace screen
