// PrintCoded: one text to both screens at the tracked cursor, one send to the caller.
#include "screen/print_coded.h"

#include <string>

#include "screen/output.h"

namespace screen {

namespace {

constexpr uint8_t kBrightWhiteOnBlack = 0x0F;

}  // namespace

void PrintCoded(DoorContext& d, std::string& text, const PrintArgs& args) {
  ApplyLetterCase(text, args.LetterCase);
  PrintCoded(d, std::string_view(text), args);
}

void PrintCoded(DoorContext& d, std::string_view text, const PrintArgs& args) {
  const Rendered out = PlaceCoded(text, args, d.Cursor, d.Caller.AnsiMode, d.Caller.ColorMode);
  d.Cursor.CursorRow = out.Row;
  d.Cursor.CursorCol = out.Col;

  // A caller without ANSI gets bare text; the local copy still lands where the tracked
  // cursor says.
  platform::PlaceCursor(d.Io.Console.Model, out.Row, out.Col);
  WriteLocal(d, out.Output);
  if (d.Caller.LocalMode == 0) {
    if (args.Beep != 0) {
      SendRemoteUnwatched(d, out.Output + '\a');
    } else {
      SendRemoteUnwatched(d, out.Output);
    }
  }

  d.Cursor.CursorCol = out.EndCol;
  if (args.NewLine != 0) NewLines(d, 1);
  platform::SetAttribute(d.Io.Console.Model, kBrightWhiteOnBlack);
  CheckCarrierEvent(d);
}

}  // namespace screen
