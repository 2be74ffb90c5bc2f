#include "platform/clock.h"

#include <time.h>

#include <cerrno>

#include "platform/numbers.h"

namespace platform {

namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

LocalTime CivilFromSeconds(int64_t seconds) {
  int64_t days = seconds / kSecondsPerDay;
  int64_t rest = seconds % kSecondsPerDay;
  if (rest < 0) rest += kSecondsPerDay, --days;
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t day_of_era = days - era * 146097;
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t mp = (5 * day_of_year + 2) / 153;
  LocalTime t;
  t.Day = static_cast<int>(day_of_year - (153 * mp + 2) / 5 + 1);
  t.Month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.Year = static_cast<int>(year_of_era + era * 400 + (t.Month <= 2));
  t.Hour = static_cast<int>(rest / 3600);
  t.Minute = static_cast<int>(rest / 60 % 60);
  t.Second = static_cast<int>(rest % 60);
  return t;
}

int Clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

std::string TwoDigits(int value) { return ZeroPadded(Clamp(value, 0, 99), 2); }

std::string FourDigits(int value) { return ZeroPadded(Clamp(value, 0, 9999), 4); }

}  // namespace

Clock ManualClock(int year, int month, int day, int hour, int minute, int second) {
  Clock clock;
  clock.Manual = true;
  clock.ManualEpochSeconds =
      DaysFromCivil(year, Clamp(month, 1, 12), Clamp(day, 1, 31)) * kSecondsPerDay +
      Clamp(hour, 0, 23) * 3600 + Clamp(minute, 0, 59) * 60 + Clamp(second, 0, 59);
  clock.ManualMs = 0;
  return clock;
}

LocalTime Now(const Clock& clock) {
  if (clock.Manual) {
    int64_t whole = clock.ManualMs / 1000;
    if (clock.ManualMs < 0 && clock.ManualMs % 1000 != 0) --whole;
    return CivilFromSeconds(clock.ManualEpochSeconds + whole);
  }
  const time_t now = time(nullptr);
  struct tm parts {};
  if (localtime_r(&now, &parts) == nullptr) return CivilFromSeconds(static_cast<int64_t>(now));
  LocalTime t;
  t.Year = parts.tm_year + 1900;
  t.Month = parts.tm_mon + 1;
  t.Day = parts.tm_mday;
  t.Hour = parts.tm_hour;
  t.Minute = parts.tm_min;
  t.Second = Clamp(parts.tm_sec, 0, 59);  // a leap second shows as :59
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
  timespec wait{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
  timespec rest{};
  while (nanosleep(&wait, &rest) != 0 && errno == EINTR) wait = rest;
}

void AdvanceClock(Clock& clock, int64_t ms) {
  if (clock.Manual && ms > 0) clock.ManualMs += ms;
}

int32_t SecondsOfDay(const Clock& clock) {
  const LocalTime t = Now(clock);
  return t.Hour * 3600 + t.Minute * 60 + t.Second;
}

int16_t MinuteOfDay(const Clock& clock) {
  const LocalTime t = Now(clock);
  return static_cast<int16_t>(t.Hour * 60 + t.Minute);
}

std::string ClockText(const Clock& clock) {
  const LocalTime t = Now(clock);
  return TwoDigits(t.Hour) + ":" + TwoDigits(t.Minute) + ":" + TwoDigits(t.Second);
}

std::string DateText(const Clock& clock) {
  const LocalTime t = Now(clock);
  return TwoDigits(t.Month) + "-" + TwoDigits(t.Day) + "-" + FourDigits(t.Year);
}

std::string SixDigitDate(const Clock& clock) {
  const LocalTime t = Now(clock);
  return TwoDigits(t.Month) + TwoDigits(t.Day) + TwoDigits(t.Year % 100);
}

std::string DashedDate(const Clock& clock) {
  const LocalTime t = Now(clock);
  return TwoDigits(t.Month) + "-" + TwoDigits(t.Day) + "-" + TwoDigits(t.Year % 100);
}

}  // namespace platform
