// PressEnter, PressEnterOrExit and DisplayFile.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "context/door_context.h"

namespace door {

void PressEnter(DoorContext& d);
void PressEnterOrExit(DoorContext& d);
// The name is trimmed in the caller's variable.
void DisplayFile(DoorContext& d, std::string& name, int16_t pause, int16_t start);

// A display file that moves the cursor itself (ESC [A, [B, [C, [D or [S without a
// count, in either letter case) is shown in one piece instead of in pages.
bool IsPositionedFile(const std::vector<std::string>& lines);

}  // namespace door
