// Rows 24-25 of the local console: the status face, the help face, and the time
// accounting that every DrawStatusLine does whether or not it draws.
#pragma once
#include "door/door_context.h"

namespace screen {

void UpdateTimeAccounting(DoorContext& d);  // MinutesUsed, MinutesRemaining
void DrawStatusLine(DoorContext& d);
void ToggleHelpBar(DoorContext& d);

}  // namespace screen
