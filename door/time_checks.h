// CheckTime and CarrierLost: the keyboard time-out, the caller's minutes, the idle
// link reset, the carrier.
#pragma once
#include <cstdint>
#include <string>

#include "context/door_context.h"

namespace door {

// Seconds from since to now on the clock of one day; a difference below 0 means that
// midnight passed, and 86,400 is added.
int32_t ElapsedSeconds(int32_t now, int32_t since);
// "Keyboard timeout after 5.0 minutes . . ." for 300 seconds.
std::string TimeoutMessage(int16_t keyboard_timeout);
// The idle link reset's windows of idle seconds, both ends included.
struct ResetWindow {
  int8_t Number;
  int32_t First, Last;
};
inline constexpr ResetWindow kResetWindows[] = {{1, 50, 55}, {2, 110, 115}};
// The number of the window idle_seconds fall in; 0: none.
int8_t ResetWindowOf(int32_t idle_seconds);
// The window that a pass of the current idle count has already reset in; 0: none.
int8_t ResetWindowDone(const DoorContext& d);
// Whether the idle link reset applies to this call: a link is open, and the call is
// remote or its baud text is not "LOCAL".
bool LinkResetApplies(const DoorContext& d);
void CheckTime(DoorContext& d, int32_t& IdleSince);
[[noreturn]] void CarrierLost(DoorContext& d);

}  // namespace door
