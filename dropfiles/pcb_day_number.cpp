#include "dropfiles/pcb_day_number.h"

#include "dropfiles/text_drop_file.h"
#include "platform/numbers.h"

namespace dropfiles {

namespace {

constexpr int64_t kDaysBeforeMonth[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

}  // namespace

uint16_t PcbDayNumber(int64_t year, int64_t month, int64_t day) {
  int64_t days = (year * 36525 - 69397500) / 100 + day;
  if (month >= 1 && month <= 12) days += kDaysBeforeMonth[month];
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
