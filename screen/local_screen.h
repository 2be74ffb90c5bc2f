// The local console's own operations, beside the call's output: the whole screen
// cleared around a chat, a shell and the display switch, the local cursor, and the
// door's messages to the sysop (start-up, drop-file and trap screens).
#pragma once
#include <string_view>

#include "context/door_context.h"

namespace screen {

// Rows 1-25 blank in light grey on black, the cursor home (shown or hidden), the output
// window back on rows 1-23.
void ClearLocalScreen(DoorContext& d, bool cursor_visible = true);
// While the local display is on: the local cursor at the tracked one.
void PlaceLocalCursor(DoorContext& d);
// The local screen's colours back to a terminal's own after ESC[0m, light grey on black
// (PrintCoded leaves bright white), for bytes that go to both screens unchanged, such as a
// display file's: text before their first colour sequence then looks alike on both.
void ResetLocalColours(DoorContext& d);
// The door's messages to the sysop, written to the local console whether or not the
// call's local display is on (it may not be set up yet).
void ShowOnConsole(DoorContext& d, std::string_view bytes);

}  // namespace screen
