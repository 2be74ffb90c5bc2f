// Delay n: n x 18 ticks of the 18.2 Hz PC timer (about n seconds), ending early at a
// key of the local keyboard when asked to.
#pragma once
#include <cstdint>

#include "platform/clock.h"
#include "platform/console.h"

namespace platform {

int64_t DelayMs(int16_t n);  // n x 18 / 18.2 seconds, in ms; 0 for n <= 0
// Returns true when a local key ended it (the key stays queued).
bool Delay(Clock& clock, Console& console, int16_t n, bool stop_at_local_key);

}  // namespace platform
