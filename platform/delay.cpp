#include "platform/delay.h"

#include <cmath>

#include "platform/keyboard.h"
#include "platform/wait.h"

namespace platform {

namespace {

// A wake-up that brought no key (a hung-up terminal stays readable): rest this long
// before looking again, so the delay never spins.
constexpr int64_t kIdleRestMs = 10;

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
  return std::llround(n * 18 * 1000.0 / 18.2);
}

bool Delay(Clock& clock, Console& console, int16_t n, bool stop_at_local_key) {
  const int64_t total = DelayMs(n);
  if (total == 0) return false;
  if (!stop_at_local_key) {
    SleepMs(clock, total);
    return false;
  }
  const int64_t deadline = MonotonicMs(clock) + total;
  if (LocalKeyWaiting(console, clock)) return true;
  for (;;) {
    const int64_t now = MonotonicMs(clock);
    if (now >= deadline) return false;
    int64_t wait = deadline - now;
    const int64_t key_deadline = KeyDeadlineMs(console.Keys);
    if (key_deadline >= 0 && key_deadline - now < wait)
      wait = key_deadline > now ? key_deadline - now : 1;
    const bool woke = WaitReadable(clock, {console.InFd}, wait);
    if (LocalKeyWaiting(console, clock)) return true;
    if (woke) {
      const int64_t left = deadline - MonotonicMs(clock);
      SleepMs(clock, left < kIdleRestMs ? left : kIdleRestMs);
    }
  }
}

}  // namespace platform
