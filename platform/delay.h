// Delay n: n x 18 ticks of the 18.2 Hz PC timer (about n seconds), ending early at a
// key of the local keyboard when asked to, and always at SIGHUP or SIGTERM.
#pragma once
#include <cstdint>

#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/signals.h"

namespace platform {

int64_t DelayMs(int16_t n);  // n x 18 / 18.2 seconds, in ms; 0 for n <= 0

enum class DelayEnd { Elapsed, LocalKey, Signal };
// A local key that ends it stays queued; a signal stays for the door to take.
DelayEnd Delay(Clock& clock, Console& console, const Signals& signals, int16_t n,
               bool stop_at_local_key);

}  // namespace platform
