/*
 * Converts between text and numbers for reading, listing and padding. Reading takes the longest
 * numeric prefix, turns it into a finite double and, for the integer readers, rounds that half to
 * even and clamps it to the type. Writing builds on one signed text form for doubles, while
 * integers are printed digit by digit and padded. Text without a number reads as 0, so a caller
 * cannot tell it from a written zero.
 */
#include "platform/numbers.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace platform {

namespace {

// Length of the longest prefix of text that forms a decimal number.
size_t NumberPrefix(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    size_t j = i + 1, fraction = 0;
    while (j < text.size() && IsDigit(text[j])) ++j, ++fraction;
    // A point counts only with a digit on one side: "5." and ".5" are numbers of two characters,
    // "." alone is none.
    if (digits + fraction > 0) {
      i = j;
      digits += fraction;
    }
  }
  if (digits == 0) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    size_t exponent = 0;
    while (j < text.size() && IsDigit(text[j])) ++j, ++exponent;
    // An exponent without digits stays outside the number: "1E+" has length 1 and reads as 1.
    if (exponent > 0) i = j;
  }
  return i;
}

template <class Int> Int Clamped(double value) {
  // Rounding comes before clamping, in 64 bits, so the narrowing cast always fits: 32767.5 rounds
  // to 32768 and becomes 32767 as an int16_t.
  return static_cast<Int>(std::clamp<int64_t>(RoundHalfEven(value), std::numeric_limits<Int>::min(),
                                              std::numeric_limits<Int>::max()));
}

}  // namespace

double ReadNumber(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  text.remove_prefix(start);
  const size_t length = NumberPrefix(text);
  if (length == 0) return 0;
  std::string piece(text.substr(0, length));
  // strtod does not know D as an exponent letter: "1D3" is passed on as "1e3" and gives 1000.
  for (char& c : piece)
    if (c == 'd' || c == 'D') c = 'e';
  double value = std::strtod(piece.c_str(), nullptr);
  if (std::isnan(value)) return 0;
  // strtod answers an overflow with infinity; "1E999" becomes the largest finite double instead.
  if (value > DBL_MAX) return DBL_MAX;
  if (value < -DBL_MAX) return -DBL_MAX;
  return value;
}

namespace {

// Both roundings in plain arithmetic, whatever the rounding mode: the truncated whole
// number and the fraction it leaves, which is exact for every double (beyond 2^52 there is none).
enum class Half { ToEven, AwayFromZero };

int64_t RoundWhole(double value, Half half) {
  if (std::isnan(value)) return 0;
  constexpr double kMax = 9223372036854775807.0;  // 2^63 as a double
  // Tested before the cast below, which is undefined for a double outside the range of int64_t.
  if (value >= kMax) return std::numeric_limits<int64_t>::max();
  if (value <= -kMax) return std::numeric_limits<int64_t>::min();
  int64_t whole = static_cast<int64_t>(value);
  const double fraction = value - static_cast<double>(whole);
  // For 2.5 the whole part 2 is even, so ToEven stays at 2 and AwayFromZero gives 3; 3.5 gives 4
  // either way.
  const bool up_on_half = half == Half::AwayFromZero || whole % 2 != 0;
  if (fraction > 0.5 || (fraction == 0.5 && up_on_half)) ++whole;
  // The cast truncates towards zero, so a negative value leaves a negative fraction: -3.5 leaves
  // -3 and -0.5, and ends at -4.
  if (fraction < -0.5 || (fraction == -0.5 && up_on_half)) --whole;
  return whole;
}

}  // namespace

int64_t RoundHalfEven(double value) { return RoundWhole(value, Half::ToEven); }
int64_t RoundHalfAway(double value) { return RoundWhole(value, Half::AwayFromZero); }

int16_t ReadInt16(std::string_view text) { return Clamped<int16_t>(ReadNumber(text)); }
int32_t ReadInt32(std::string_view text) { return Clamped<int32_t>(ReadNumber(text)); }
int64_t ReadInt64(std::string_view text) { return Clamped<int64_t>(ReadNumber(text)); }

std::string NumberText(double value) {
  if (std::isnan(value)) value = 0;
  // A number that is not negative gets a space where the minus would stand; negative zero counts
  // as such and prints " 0".
  const char* sign = value < 0 ? "-" : " ";
  const double magnitude = std::fabs(value);
  // Whole numbers in full; others, and those too large to show in full, in seven
  // significant figures, as the single-precision listing of the PC did (printf's %.7G).
  const bool whole = magnitude == std::floor(magnitude) && magnitude < 1e15;
  char digits[64];
  const std::to_chars_result written =
      whole
          ? std::to_chars(digits, digits + sizeof digits, magnitude, std::chars_format::fixed, 0)
          : std::to_chars(digits, digits + sizeof digits, magnitude, std::chars_format::general, 7);
  // At most 15 digits, or 7 and an exponent: the buffer always holds them.
  if (written.ec != std::errc{}) return std::string(sign) + "0";
  std::string text(sign);
  // to_chars writes its exponent letter in lower case: 1e+20 is shown as 1E+20.
  for (const char* at = digits; at != written.ptr; ++at)
    text += *at >= 'a' && *at <= 'z' ? static_cast<char>(*at - 'a' + 'A') : *at;
  return text;
}

std::string ListingNumber(double value) { return NumberText(value) + " "; }

std::string PlainNumber(int64_t value) { return std::to_string(value); }

std::string ZeroPadded(int64_t value, size_t width) {
  // Negated as unsigned, because the smallest int64_t has no positive counterpart and negating it
  // signed would overflow.
  std::string digits =
      std::to_string(value < 0 ? -static_cast<uint64_t>(value) : static_cast<uint64_t>(value));
  // The sign counts towards the width: -5 in width 4 gives "-005". A longer number is never cut.
  const size_t used = digits.size() + (value < 0 ? 1 : 0);
  if (used < width) digits.insert(0, width - used, '0');
  return value < 0 ? "-" + digits : digits;
}

std::string SpacePadded(int64_t value, size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string TrimLeft(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  return std::string(text.substr(start));
}

std::string TrimRight(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return std::string(text.substr(0, end));
}

std::string Trim(std::string_view text) { return TrimLeft(TrimRight(text)); }

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperCaseLetter(c);
  return out;
}

}  // namespace platform
