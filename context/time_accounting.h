// The time accounting of a call: the minutes the caller has used and has left, counted
// from the minute the door started and the minute now. The status bar shows them, the
// time expiry and the drop files use them as last counted.
#pragma once
#include <cstdint>

#include "context/caller_record.h"

namespace dropfiles {

struct TimeFigures {
  int16_t MinutesUsed = 0;
  int16_t MinutesRemaining = 0;
};
// Minutes of the day (0..1439); one midnight is allowed for.
TimeFigures ComputeTimes(const CallerRecord& caller, int16_t entry_minute, int16_t now_minute);
// MinutesUsed and MinutesRemaining of the caller set from ComputeTimes.
void AccountTime(CallerRecord& caller, int16_t entry_minute, int16_t now_minute);

}  // namespace dropfiles
