// The day count USERS.SYS uses for dates: (year - 1900) x 365.25 plus the days of the
// year, without 29 February. Stored as the low 16 bits: day numbers after 1989 no
// longer fit a signed 16-bit value.
#pragma once
#include <cstdint>
#include <string_view>

namespace dropfiles {

uint16_t PcbDayNumber(int64_t year, int64_t month, int64_t day);
// A "yymmdd" field of the users file: a two-digit year below 80 is 20yy, else 19yy;
// a blank or all-zero field (no date) gives 0.
uint16_t PcbDayNumberOfField(std::string_view yymmdd);

}  // namespace dropfiles
