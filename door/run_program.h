// The one catch: a trapped failure shows the trap screen and writes KARVEL.ERR, a lost
// carrier runs CarrierLost, an orderly end just ends; the link and the terminal are
// released and 0 is returned.
#pragma once
#include <functional>

#include "door/door_context.h"

namespace door {

// Builds the devices of a real run: environment, clock, signals, sysop console.
void OpenDevices(DoorContext& d);
int RunProgram(DoorContext& d, const std::function<void()>& body);

}  // namespace door
