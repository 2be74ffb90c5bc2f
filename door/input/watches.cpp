/*
 * Decides from the values passed in alone, keeping no state. CheckWatches settles the idle start
 * and the time-out in force, measures the idle time from them, then reports at most one of an end
 * or a reset window.
 */
#include "door/input/watches.h"

#include <cstdint>
#include <string>

#include "platform/numbers.h"

namespace door {

namespace {

constexpr int16_t kShortestTimeout = 60;
constexpr int16_t kDefaultTimeout = 300;
constexpr int16_t kFewestMinutes = 2;

}  // namespace

int32_t ElapsedSeconds(int32_t now, int32_t since) {
  int32_t elapsed = now - since;
  // From 86390 to 5 the difference is -86385, which becomes 15.
  if (elapsed < 0) elapsed += kSecondsPerDay;
  return elapsed;
}

int16_t KeyboardTimeoutInForce(int16_t keyboard_timeout) {
  return keyboard_timeout < kShortestTimeout ? kDefaultTimeout : keyboard_timeout;
}

bool TimeUsedUp(int16_t minutes_remaining) { return minutes_remaining < kFewestMinutes; }

std::string TimeoutMessage(int16_t keyboard_timeout) {
  const int seconds = keyboard_timeout < 0 ? 0 : keyboard_timeout;
  const int hundredths = seconds % 60 * 100 / 60;
  return "Keyboard timeout after" + platform::NumberText(seconds / 60) + "." +
         std::to_string(hundredths) + " minutes . . .";
}

int8_t ResetWindowOf(int32_t idle_seconds) {
  // 52 idle seconds give window 1; 56 to 109 match none.
  for (const ResetWindow& w : kResetWindows)
    if (idle_seconds >= w.First && idle_seconds <= w.Last) return w.Number;
  return 0;
}

int8_t WindowDoneFor(int32_t idle_since, int32_t reset_idle_since, int8_t reset_window_done) {
  // Once the idle count restarts at another second, the old record stops matching without being
  // cleared.
  return reset_idle_since == idle_since ? reset_window_done : int8_t{0};
}

WatchStep CheckWatches(const WatchFacts& facts) {
  WatchStep step;
  step.IdleSince = facts.IdleSince < 1 ? facts.Now : facts.IdleSince;
  step.KeyboardTimeout = KeyboardTimeoutInForce(facts.KeyboardTimeout);
  const int32_t idle = ElapsedSeconds(facts.Now, step.IdleSince);
  // With 300 in force, 300 idle seconds still pass and 301 do not; the time-out wins over used-up
  // minutes.
  if (idle > step.KeyboardTimeout) {
    step.Ends = WatchStep::End::KeyboardTimeout;
  } else if (TimeUsedUp(facts.MinutesRemaining)) {
    step.Ends = WatchStep::End::TimeExpired;
  } else if (facts.LinkResets) {
    // Every check inside a window resets again.
    step.ResetWindow = ResetWindowOf(idle);
  }
  return step;
}

}  // namespace door
