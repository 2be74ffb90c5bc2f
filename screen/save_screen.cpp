// SaveScreen: the 2000 cells of the local console, before the sysop leaves it.
#include "screen/helpers.h"

namespace screen {

// The model has one display page, and no retrace to wait for: page and speed are
// accepted for the callers' sake and change nothing.
void SaveScreen(DoorContext& d, ScreenCopy& buffer, int16_t /*page*/, int16_t /*speed*/) {
  buffer = platform::CopyCells(d.Io.Console.Model);
}

}  // namespace screen
