/*
 * Works out the minutes used and left in 64-bit arithmetic, so that no sum of the 16-bit fields
 * overflows before the result is clamped; AccountTime stores the pair in the caller record.
 */
#include "context/time_accounting.h"

#include <algorithm>
#include <cstdint>

namespace dropfiles {

namespace {

constexpr int32_t kMinutesPerDay = 1440;

int16_t ClampInt16(int64_t value) {
  return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

}  // namespace

TimeFigures ComputeTimes(const CallerRecord& caller, int16_t entry_minute, int16_t now_minute) {
  int64_t now = now_minute;
  if (now < entry_minute) now += kMinutesPerDay;  // midnight has passed since the start
  const int64_t in_door = now - entry_minute;
  int64_t used = now - caller.LogonMinute;
  // Negative when the logon came before midnight and the door started after it: logon 1430, start
  // 5, now 10 gives -1420, then 20.
  if (used < 0) used += kMinutesPerDay;
  int64_t remaining = int64_t{caller.MinutesLeft} - caller.TimeAdjust - in_door;
  if (remaining < 1) remaining = 0;
  return {ClampInt16(used), ClampInt16(remaining)};
}

void AccountTime(CallerRecord& caller, int16_t entry_minute, int16_t now_minute) {
  const TimeFigures figures = ComputeTimes(caller, entry_minute, now_minute);
  caller.MinutesUsed = figures.MinutesUsed;
  caller.MinutesRemaining = figures.MinutesRemaining;
}

}  // namespace dropfiles
