// ClearScreen: both screens cleared in a background colour, then the status bar.
#include <string>

#include "screen/output.h"
#include "screen/print_coded.h"
#include "screen/status_line.h"

namespace screen {

namespace {

int16_t NormaliseBackground(int16_t background) {
  if (background >= 32) return 0;
  if (background >= 24) return static_cast<int16_t>(background - 24);
  if (background >= 16) return static_cast<int16_t>(background - 16);
  if (background >= 8) return static_cast<int16_t>(background - 8);
  return background;
}

}  // namespace

void ClearScreen(DoorContext& d, int16_t& background) {
  d.Cursor.CursorRow = 1;
  d.Cursor.CursorCol = 1;
  background = NormaliseBackground(background);
  const ColorPieces pieces = ColorSequence(15, background, d.Caller.ColorMode);
  const std::string clear = pieces.ForePiece + pieces.BackPiece + std::string(kEsc) + "[2J";
  const bool ansi = d.Caller.AnsiMode != 0;

  // ESC[2J homes the cursor on ANSI.SYS only; on the caller's terminal it goes home with
  // the model's, so that line ends before the next placed text start there.
  SendRemoteUnwatched(d, ansi ? std::string_view(clear + std::string(kEsc) + "[1;1H")
                              : std::string_view("\f"));
  platform::PlaceCursor(d.Io.Console.Model, 1, 1);
  if (ansi) {
    WriteLocal(d, clear + std::string(kCrLf));
  } else {
    platform::ClearModel(d.Io.Console.Model);
    platform::RefreshConsole(d.Io.Console);
  }
  if (d.Caller.LocalDisplay == -1) {
    UpdateTimeAccounting(d);
    DrawStatusLine(d);
  }
  CheckCarrierEvent(d);
}

void ClearScreen(DoorContext& d, int16_t&& background) {
  int16_t value = background;
  ClearScreen(d, value);
}

}  // namespace screen
