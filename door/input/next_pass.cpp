#include "door/input/next_pass.h"

#include <algorithm>
#include <cstdlib>

#include "door/input/watches.h"

namespace door {

namespace {

// Seconds until the idle count reaches a second of a reset window whose reset is still to
// come; -1 when none is ahead. One pass in a window resets the link; a window already
// reset in is not woken for again.
int32_t SecondsToResetWindow(int32_t idle, int8_t done) {
  for (const ResetWindow& w : kResetWindows) {
    if (idle < w.First) return w.First - idle;
    if (idle < w.Last && done < w.Number) return 1;
  }
  return -1;
}

// Seconds until the count from since exceeds limit (the watches fire when it is greater);
// -1 when a count of the day's clock never gets there.
int32_t SecondsToExceed(int32_t now, int32_t since, int64_t limit) {
  if (limit + 1 >= kSecondsPerDay) return -1;
  return std::max<int32_t>(1, static_cast<int32_t>(limit + 1 - ElapsedSeconds(now, since)));
}

}  // namespace

int32_t SecondsToNextPass(const IdleWatches& w) {
  // Each of these acts at the very next pass: the carrier test of a modem line; the idle
  // count that CheckTime starts again at a second below 1; the time expiry that a
  // refresh has just made due.
  if (w.CarrierPolled || w.IdleSince < 1 || TimeUsedUp(w.MinutesRemaining)) return 1;

  const int32_t into_minute = w.Now % 60;
  // The refresh at every half minute; the half minute of a minute already drawn changes
  // nothing, the next minute always does (the clock and the minutes on the bar).
  int32_t next = w.BarCurrent ? 60 - into_minute : 30 - w.Now % 30;

  if (const int32_t idle =
          SecondsToExceed(w.Now, w.IdleSince, KeyboardTimeoutInForce(w.KeyboardTimeout));
      idle > 0)
    next = std::min(next, idle);
  if (w.LinkResets) {
    const int32_t reset =
        SecondsToResetWindow(ElapsedSeconds(w.Now, w.IdleSince), w.ResetWindowDone);
    if (reset > 0) next = std::min(next, reset);
  }
  if (w.TimeLimit != 0) {
    const int32_t limit =
        SecondsToExceed(w.Now, w.PromptStart, std::llabs(static_cast<int64_t>(w.TimeLimit)));
    if (limit > 0) next = std::min(next, limit);
  }
  return next;
}

}  // namespace door
