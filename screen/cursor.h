// The tracked cursor: where the next text of PrintCoded goes on both screens. The
// screen output owns it; the door moves it through these.
#pragma once
#include "context/door_context.h"

namespace screen {

// The tracked cursor put at `at`, kept within rows 1-23 and columns 1-80, for output
// that did not go through PrintCoded (a display file's raw lines, a repainted screen).
void SetCursor(DoorContext& d, CursorState at);
// The tracked cursor taken from the local screen's, within rows 1-23 and columns 1-80.
void CursorFromLocalScreen(DoorContext& d);
// The echo of a backspace: the cell before the cursor blanked on both screens, the
// tracked cursor and the local one on it.
void EchoBackspace(DoorContext& d);

}  // namespace screen
