#include "dropfiles/pcb_day_number.h"

#include <chrono>

#include "dropfiles/text_drop_file.h"
#include "platform/numbers.h"

namespace dropfiles {

namespace {

// The days before the month in a year without 29 February (1900 was one); none for a
// number that names no month.
int64_t DaysBeforeMonth(int64_t month) {
  if (month < 1 || month > 12) return 0;
  namespace chrono = std::chrono;
  constexpr chrono::year kCommonYear{1900};
  const chrono::sys_days first{kCommonYear / static_cast<int>(month) / 1};
  return (first - chrono::sys_days{kCommonYear / chrono::January / 1}).count();
}

}  // namespace

uint16_t PcbDayNumber(int64_t year, int64_t month, int64_t day) {
  // Years of 365.25 days cut to whole days: the extra day of a leap year comes on
  // 1 January, so 29 February and 1 March share a number, and 2100 counts as a leap year.
  const int64_t days = (year * 36525 - 69397500) / 100 + day + DaysBeforeMonth(month);
  return static_cast<uint16_t>(static_cast<uint64_t>(days) & 0xFFFF);
}

uint16_t PcbDayNumberOfField(std::string_view yymmdd) {
  const int64_t yy = platform::ReadInt16(Mid(yymmdd, 1, 2));
  const int64_t month = platform::ReadInt16(Mid(yymmdd, 3, 2));
  const int64_t day = platform::ReadInt16(Mid(yymmdd, 5, 2));
  if (yy == 0 && month == 0 && day == 0) return 0;
  return PcbDayNumber((yy < 80 ? 2000 : 1900) + yy, month, day);
}

}  // namespace dropfiles
