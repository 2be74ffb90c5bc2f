// StartDoor and DetectAnsi: the command line, the configuration file, the drop file,
// the status bar and the link; then the terminal probe.
#pragma once
#include <string>
#include <vector>

#include "door/door_context.h"

namespace door {

std::string MakeCommandText(const std::vector<std::string>& arguments);
void StartDoor(DoorContext& d);
void DetectAnsi(DoorContext& d);
// Once per call after DetectAnsi: is the caller's terminal CTerm (SyncTERM)?
void DetectCterm(DoorContext& d);

}  // namespace door
