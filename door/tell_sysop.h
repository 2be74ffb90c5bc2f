// Telling the sysop what went wrong and what to change, on standard error (most BBS
// packages log a door's standard error). Anything in the door or the game may call it.
#pragma once
#include <string_view>

#include "context/door_context.h"

namespace door {

// One line, "melodarc: " + text. While the sysop's terminal shows the local screen and
// standard error is a terminal too (most likely that one), the line waits until the
// terminal is given back, so that it neither lands in the middle of the screen nor is
// lost when the alternate screen is left.
void TellSysop(DoorContext& d, std::string_view text);
// The lines that waited, written in order (RunProgram, once the terminal is released).
void WriteHeldSysopNotices(DoorContext& d);

}  // namespace door
