// PressEnter, PressEnterOrExit and DisplayFile.
#pragma once
#include <cstdint>
#include <string>

#include "context/door_context.h"

namespace door {

void PressEnter(DoorContext& d);
void PressEnterOrExit(DoorContext& d);
// The name is trimmed in the caller's variable.
void DisplayFile(DoorContext& d, std::string& name, int16_t pause, int16_t start);

}  // namespace door
