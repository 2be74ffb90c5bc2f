// LocalBackspace: the cell before the local cursor blanked.
#include "screen/helpers.h"

namespace screen {

void LocalBackspace(DoorContext& d, int16_t& row, int16_t& column) {
  platform::ScreenModel& model = d.Io.Console.Model;
  int r = model.Row, c = model.Col;
  if (model.WrapPending) {
    // After a character in column 80 the cursor still stands on it.
  } else if (c > 1) {
    --c;
  } else if (r > 1) {
    --r;
    c = platform::kScreenCols;
  }
  platform::PlaceCursor(model, r, c);
  platform::WriteConsole(d.Io.Console, " ");
  row = static_cast<int16_t>(r);
  column = static_cast<int16_t>(c);
}

}  // namespace screen
