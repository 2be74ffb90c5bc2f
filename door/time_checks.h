// CheckTime and CarrierLost: the keyboard time-out, the caller's minutes, the idle
// link reset, the carrier.
#pragma once
#include <cstdint>
#include <string>

#include "door/door_context.h"

namespace door {

std::string TimeoutMessage(int16_t keyboard_timeout);
void CheckTime(DoorContext& d, int32_t& IdleSince);
[[noreturn]] void CarrierLost(DoorContext& d);

}  // namespace door
