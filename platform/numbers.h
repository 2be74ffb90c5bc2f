// Numbers as the door reads and writes them in text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Leading blanks skipped, then the longest piece that forms a decimal number (sign,
// digits, decimal point, exponent); text without one gives 0. Never infinite or NaN:
// a value beyond the double range is clamped to the largest finite one.
double ReadNumber(std::string_view text);
// The nearest whole number, a half to the even neighbour, clamped to the int64 range.
int64_t RoundHalfEven(double value);
// The nearest whole number, a half away from zero, clamped to the int64 range.
int64_t RoundHalfAway(double value);
// ReadNumber then RoundHalfEven, clamped to the range of the field it is stored in.
int16_t ReadInt16(std::string_view text);
int32_t ReadInt32(std::string_view text);
int64_t ReadInt64(std::string_view text);
// A blank for zero or more, a minus sign below; whole numbers without a point.
std::string NumberText(double value);
// The listing form: NumberText followed by one blank.
std::string ListingNumber(double value);
// Plain decimal digits, a minus sign when negative (drop-file writers).
std::string PlainNumber(int64_t value);
// At least width characters: zeros after the sign, or blanks before it (printf's %0Nd
// and %Nd).
std::string ZeroPadded(int64_t value, size_t width);
std::string SpacePadded(int64_t value, size_t width);
// Trims blanks (and only blanks) on both sides / the left / the right.
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
std::string UpperCase(std::string_view text);  // letters a-z only

// '0' to '9' and nothing else.
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// a-z as A-Z; every other byte as it is.
constexpr char UpperCaseLetter(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace platform
