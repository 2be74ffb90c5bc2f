// Time of day, date, monotonic milliseconds and sleeping. The real clock reads the
// system's local time (faketime drives it in end-to-end tests); a manual clock is for
// unit tests: its sleeps move it on.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

struct Clock {
  bool Manual = false;
  int64_t ManualEpochSeconds = 0;  // local wall time of a manual clock, as seconds since 1970
  int64_t ManualMs = 0;            // sub-second and monotonic part of a manual clock
};

struct LocalTime {
  int Year = 1970, Month = 1, Day = 1;
  int Hour = 0, Minute = 0, Second = 0;
};

Clock ManualClock(int year, int month, int day, int hour, int minute, int second);
LocalTime Now(const Clock& clock);
int64_t MonotonicMs(const Clock& clock);
void SleepMs(Clock& clock, int64_t ms);       // manual clock: advances instead
void AdvanceClock(Clock& clock, int64_t ms);  // manual clock only

int32_t SecondsOfDay(const Clock& clock);      // 0 .. 86399
int32_t MsIntoSecond(const Clock& clock);      // 0 .. 999, into the second SecondsOfDay reads
int16_t MinuteOfDay(const Clock& clock);       // hours x 60 + minutes
std::string ClockText(const Clock& clock);     // "hh:mm:ss", 24-hour
std::string DateText(const Clock& clock);      // "mm-dd-yyyy"
std::string SixDigitDate(const Clock& clock);  // "mmddyy"

// One reading of the clock, for a loop that decides a whole pass on one instant: the
// second of the day, how far into it, and the monotonic milliseconds, all of that moment.
struct ClockReading {
  int32_t Second = 0;        // SecondsOfDay
  int32_t MsIntoSecond = 0;  // 0 .. 999
  int64_t Ms = 0;            // MonotonicMs
};
ClockReading ReadClock(const Clock& clock);

// The same of one reading of the clock, for code given the time rather than the clock.
int16_t MinuteOfDay(const LocalTime& t);
std::string TimeOfDayText(const LocalTime& t);  // "hh:mm", 24-hour
std::string DashedDate(const LocalTime& t);     // "mm-dd-yy"

}  // namespace platform
