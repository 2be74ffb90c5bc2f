#include "platform/clock.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/numbers.h"

namespace platform {

namespace {

constexpr int64_t kSecondsPerDay = 86400;

namespace chrono = std::chrono;

// Days since 1970-01-01 of a Gregorian date; a day past the month's end runs on into
// the next month.
int64_t DaysFromCivil(int year, int month, int day) {
  const chrono::year_month_day date{chrono::year{year}, chrono::month{static_cast<unsigned>(month)},
                                    chrono::day{static_cast<unsigned>(day)}};
  return chrono::sys_days{date}.time_since_epoch().count();
}

// Applies no time zone. Flooring to the day keeps the time of day positive before 1970: -1 becomes
// 1969-12-31 23:59:59.
LocalTime CivilFromSeconds(int64_t seconds) {
  const chrono::sys_seconds at{chrono::seconds{seconds}};
  const chrono::sys_days day = chrono::floor<chrono::days>(at);
  const chrono::year_month_day date{day};
  const chrono::hh_mm_ss time_of_day{at - day};
  LocalTime t;
  t.Year = static_cast<int>(date.year());
  t.Month = static_cast<int>(static_cast<unsigned>(date.month()));
  t.Day = static_cast<int>(static_cast<unsigned>(date.day()));
  t.Hour = static_cast<int>(time_of_day.hours().count());
  t.Minute = static_cast<int>(time_of_day.minutes().count());
  t.Second = static_cast<int>(time_of_day.seconds().count());
  return t;
}

// Clamped first, so that no value needs a sign or a third digit.
std::string TwoDigits(int value) { return ZeroPadded(std::clamp(value, 0, 99), 2); }

std::string FourDigits(int value) { return ZeroPadded(std::clamp(value, 0, 9999), 4); }

}  // namespace

// Parts out of range are moved to the nearest limit, not refused: hour 24 becomes 23. The day is
// held only to 31, so February 31, 2023 turns into March 3.
Clock ManualClock(int year, int month, int day, int hour, int minute, int second) {
  Clock clock;
  clock.Manual = true;
  clock.ManualEpochSeconds =
      DaysFromCivil(year, std::clamp(month, 1, 12), std::clamp(day, 1, 31)) * kSecondsPerDay +
      std::clamp(hour, 0, 23) * 3600 + std::clamp(minute, 0, 59) * 60 + std::clamp(second, 0, 59);
  clock.ManualMs = 0;
  return clock;
}

LocalTime Now(const Clock& clock) {
  if (clock.Manual) {
    int64_t whole = clock.ManualMs / 1000;
    // Division rounds toward zero, but a time before the start belongs to the earlier second:
    // -1500 ms gives -2, not -1.
    if (clock.ManualMs < 0 && clock.ManualMs % 1000 != 0) --whole;
    return CivilFromSeconds(clock.ManualEpochSeconds + whole);
  }
  const time_t now = time(nullptr);
  struct tm parts {};
  // If the local conversion fails, the time is given in UTC.
  if (localtime_r(&now, &parts) == nullptr) return CivilFromSeconds(static_cast<int64_t>(now));
  LocalTime t;
  t.Year = parts.tm_year + 1900;
  t.Month = parts.tm_mon + 1;
  t.Day = parts.tm_mday;
  t.Hour = parts.tm_hour;
  t.Minute = parts.tm_min;
  t.Second = std::clamp(parts.tm_sec, 0, 59);  // a leap second shows as :59
  return t;
}

int64_t MonotonicMs(const Clock& clock) {
  if (clock.Manual) return clock.ManualMs;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void SleepMs(Clock& clock, int64_t ms) {
  if (ms <= 0) return;
  if (clock.Manual) {
    AdvanceClock(clock, ms);
    return;
  }
  // The nanosecond field must stay below one second: 2500 ms becomes 2 s and 500,000,000 ns.
  timespec wait{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
  // A signal ends nanosleep early and leaves the remaining time in rest; sleeping on with that
  // keeps the full length.
  timespec rest{};
  while (nanosleep(&wait, &rest) != 0 && errno == EINTR) wait = rest;
}

// Does nothing on a system clock or for a negative step, so manual time cannot run backward here.
void AdvanceClock(Clock& clock, int64_t ms) {
  if (clock.Manual && ms > 0) clock.ManualMs += ms;
}

// Runs from 0 to 86399 and starts over at midnight, so a difference taken across midnight is
// negative.
int32_t SecondsOfDay(const Clock& clock) {
  const LocalTime t = Now(clock);
  return t.Hour * 3600 + t.Minute * 60 + t.Second;
}

int32_t MsIntoSecond(const Clock& clock) {
  // A negative remainder is shifted into 0 to 999: -1500 ms gives 500, which agrees with the
  // rounding down in Now.
  if (clock.Manual) return static_cast<int32_t>(((clock.ManualMs % 1000) + 1000) % 1000);
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int32_t>(now.tv_nsec / 1000000);
}

ClockReading ReadClock(const Clock& clock) {
  if (clock.Manual)
    return {
        .Second = SecondsOfDay(clock), .MsIntoSecond = MsIntoSecond(clock), .Ms = clock.ManualMs};
  // The second and its part from one reading of the wall clock, so that they agree.
  timespec wall{};
  clock_gettime(CLOCK_REALTIME, &wall);
  const time_t seconds = wall.tv_sec;
  struct tm parts {};
  int32_t second = 0;
  if (localtime_r(&seconds, &parts) != nullptr) {
    second = parts.tm_hour * 3600 + parts.tm_min * 60 + std::clamp(parts.tm_sec, 0, 59);
  } else {
    const LocalTime t = CivilFromSeconds(static_cast<int64_t>(seconds));
    second = t.Hour * 3600 + t.Minute * 60 + t.Second;
  }
  return {.Second = second,
          .MsIntoSecond = static_cast<int32_t>(wall.tv_nsec / 1000000),
          .Ms = MonotonicMs(clock)};
}

int16_t MinuteOfDay(const Clock& clock) { return MinuteOfDay(Now(clock)); }

std::string ClockText(const Clock& clock) {
  const LocalTime t = Now(clock);
  return TimeOfDayText(t) + ":" + TwoDigits(t.Second);
}

std::string DateText(const Clock& clock) {
  const LocalTime t = Now(clock);
  return TwoDigits(t.Month) + "-" + TwoDigits(t.Day) + "-" + FourDigits(t.Year);
}

std::string SixDigitDate(const Clock& clock) {
  const LocalTime t = Now(clock);
  // The century is lost: 2005 is written as 05.
  return TwoDigits(t.Month) + TwoDigits(t.Day) + TwoDigits(t.Year % 100);
}

// At most 1439, so the narrowing cast loses nothing.
int16_t MinuteOfDay(const LocalTime& t) { return static_cast<int16_t>(t.Hour * 60 + t.Minute); }

std::string TimeOfDayText(const LocalTime& t) {
  return TwoDigits(t.Hour) + ":" + TwoDigits(t.Minute);
}

std::string DashedDate(const LocalTime& t) {
  return TwoDigits(t.Month) + "-" + TwoDigits(t.Day) + "-" + TwoDigits(t.Year % 100);
}

}  // namespace platform
