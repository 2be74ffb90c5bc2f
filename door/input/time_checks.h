// CheckTime and CarrierLost: the keyboard time-out, the caller's minutes, the idle
// link reset, the carrier. The rules are those of door/input/watches.h; these carry them out.
#pragma once
#include <cstdint>

#include "context/door_context.h"
#include "door/input/watches.h"

namespace door {

// The window that a pass of the current idle count has already reset in; 0: none.
int8_t ResetWindowDone(const DoorContext& d);
// Whether the idle link reset applies to this call: a link is open, and the call is
// remote or its baud text is not "LOCAL".
bool LinkResetApplies(const DoorContext& d);
// What CheckWatches found, carried out in its order: a keyboard time-out or the caller's
// time expired ends the call; otherwise the local cursor is put back and, in a reset
// window, the link is reset and the window recorded for the idle count.
void CarryOutWatches(DoorContext& d, const WatchStep& step);
void CheckTime(DoorContext& d, int32_t& IdleSince);
[[noreturn]] void CarrierLost(DoorContext& d);

}  // namespace door
