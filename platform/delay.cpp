#include "platform/delay.h"

#include "platform/console/keyboard.h"
#include "platform/numbers.h"
#include "platform/wait.h"

namespace platform {

namespace {

bool LocalKeyWaiting(Console& console, const Clock& clock) {
  const int64_t now = MonotonicMs(clock);
  PollConsoleInput(console, now);
  ExpireKeys(console.Keys, now);  // a lone Esc becomes a key after its 50 ms
  return !console.Keys.Keys.empty();
}

}  // namespace

int64_t DelayMs(int16_t n) {
  if (n <= 0) return 0;
  // n x 18 ticks of the PC timer, which ticks 18.2 times a second.
  return RoundHalfAway(n * 18 * 1000.0 / 18.2);
}

DelayEnd Delay(Clock& clock, Console& console, const Signals& signals, int16_t n,
               bool stop_at_local_key) {
  const int64_t total = DelayMs(n);
  if (total == 0) return DelayEnd::Elapsed;
  const int64_t deadline = MonotonicMs(clock) + total;
  for (;;) {
    if (SignalArrived(signals)) return DelayEnd::Signal;
    if (stop_at_local_key && LocalKeyWaiting(console, clock)) return DelayEnd::LocalKey;
    const int64_t now = MonotonicMs(clock);
    if (now >= deadline) return DelayEnd::Elapsed;
    int64_t wait = deadline - now;
    const int64_t key_deadline = stop_at_local_key ? KeyDeadlineMs(console.Keys) : -1;
    if (key_deadline >= 0 && key_deadline - now < wait)
      wait = key_deadline > now ? key_deadline - now : 1;
    // A terminal whose input has ended is no longer waited on (ConsoleWaitFd), so a
    // wake-up without a key cannot repeat without end.
    WaitReadable(clock, {stop_at_local_key ? ConsoleWaitFd(console) : -1, signals.Fd.Get()}, wait);
  }
}

}  // namespace platform
