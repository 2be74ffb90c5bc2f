// The local console's own operations, beside the call's output: the whole screen
// cleared around a shell and for the trap, the local cursor, the display switch, and the
// door's messages to the sysop (start-up, drop-file and trap screens).
#pragma once
#include <string_view>

#include "context/door_context.h"

namespace screen {

// Rows 1-25 blank in light grey on black, the cursor home (shown or hidden), the output
// window back on rows 1-23.
void ClearLocalScreen(DoorContext& d, bool cursor_visible = true);
// The local cursor at the tracked one.
void PlaceLocalCursor(DoorContext& d);
// The local screen's colours back to a terminal's own after ESC[0m, light grey on black
// (PrintCoded leaves bright white), for bytes that go to both screens unchanged, such as a
// display file's: text before their first colour sequence then looks alike on both.
void ResetLocalColours(DoorContext& d);
// The display switch (LocalDisplay) on the sysop's terminal and a monitor: while it is
// off they show a blank screen with the cursor hidden and the screen model goes on
// being written; switched on, they are drawn again in full from the model.
void ApplyLocalDisplay(DoorContext& d);
// The door's messages to the sysop, shown on the local console whether or not the call's
// local display is on (it may not be set up yet, or the call is ending).
void ShowOnConsole(DoorContext& d, std::string_view bytes);

}  // namespace screen
