/*
 * Pins down how numbers are read from text, rounded to integers and written back as text, mostly
 * through tables of input and expected result. Reading takes the longest number at the start and
 * gives 0 when there is none; the integer readers then round and clamp to their width. Rounding is
 * also compared with the C library, and the writers are checked for sign column, exponent form and
 * padding. The last test covers the trimming and upper-case helpers.
 */
#include "platform/numbers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

TEST(ReadNumber, LongestDecimalPieceAtTheStart) {
  struct Case {
    const char* text;
    double want;
  };
  // D marks an exponent as E does, so 1D2 is 100. An exponent without digits is left out, which
  // makes 1e+ a plain 1. Leading blanks are skipped but a tab is not, and a blank after the sign
  // ends the attempt with 0.
  const Case kCases[] = {
      {"150", 150},   {"-20", -20},  {"+7", 7},   {"   12abc", 12}, {"12abc", 12},
      {"3.25", 3.25}, {"-.5", -0.5}, {"5.", 5},   {".", 0},         {"1.5E3", 1500},
      {"2e-2", 0.02}, {"1D2", 100},  {"1e", 1},   {"1e+", 1},       {"7e3x", 7000},
      {"--5", 0},     {"- 5", 0},    {"", 0},     {"   ", 0},       {"abc", 0},
      {"nan", 0},     {"inf", 0},    {"0x1A", 0}, {"\t5", 0},       {"1,000", 1},
      {"00042", 42},  {"1e-400", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(platform::ReadNumber(c.text), c.want);
  }
}

TEST(ReadNumber, NeverInfiniteOrNan) {
  EXPECT_EQ(platform::ReadNumber("1e400"), DBL_MAX);
  EXPECT_EQ(platform::ReadNumber("-1e400"), -DBL_MAX);
  const std::string long_digits(5000, '9');
  EXPECT_EQ(platform::ReadNumber(long_digits), DBL_MAX);
  // 5001 nines scaled by e-4000 are still near 1e1001, far beyond a double, so a negative exponent
  // does not rule out overflow.
  EXPECT_TRUE(std::isfinite(platform::ReadNumber("9" + long_digits + "e-4000")));
}

TEST(ReadInteger, RoundsHalfToEvenAndClampsToTheField) {
  struct Case {
    const char* text;
    int16_t i16;
    int32_t i32;
    int64_t i64;
  };
  // Each width clamps by itself: 3e9 stops at 32767 and 2147483647 in the narrow fields but fits
  // the 64-bit one. Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
  const Case kCases[] = {
      {"2.5", 2, 2, 2},
      {"3.5", 4, 4, 4},
      {"-2.5", -2, -2, -2},
      {"-3.5", -4, -4, -4},
      {"2.51", 3, 3, 3},
      {"0.49", 0, 0, 0},
      {"40000", 32767, 40000, 40000},
      {"-40000", -32768, -40000, -40000},
      {"3e9", 32767, 2147483647, 3000000000},
      {"1e400", 32767, 2147483647, std::numeric_limits<int64_t>::max()},
      {"-1e30", -32768, -2147483647 - 1, std::numeric_limits<int64_t>::min()},
      {"12abc", 12, 12, 12},
      {"x", 0, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(platform::ReadInt16(c.text), c.i16);
    EXPECT_EQ(platform::ReadInt32(c.text), c.i32);
    EXPECT_EQ(platform::ReadInt64(c.text), c.i64);
  }
  EXPECT_EQ(platform::RoundHalfEven(std::nan("")), 0);
  // ReadNumber does not hand on infinities, so this limit is tested on the rounding function
  // directly.
  EXPECT_EQ(platform::RoundHalfEven(-HUGE_VAL), std::numeric_limits<int64_t>::min());
}

// The door's own roundings against libm's, at the halves, next to them and where a
// double has no fraction left (2^52 and beyond).
TEST(Rounding, AgreesWithLibmBothWays) {
  // 0.49999999999999994 is the largest double below a half: adding 0.5 and cutting off the
  // fraction would give 1 instead of 0. 4503599627370495.5 is 2^52 - 0.5, the last tie a double
  // can hold, and goes to 4503599627370496 both ways.
  const double kValues[] = {0.0,
                            -0.0,
                            0.5,
                            -0.5,
                            1.5,
                            2.5,
                            -2.5,
                            0.49999999999999994,
                            -0.49999999999999994,
                            0.5000000000000001,
                            1e-310,
                            1234.5,
                            4503599627370495.5,
                            -4503599627370495.5,
                            4503599627370497.0,
                            9007199254740993.0,
                            1e18,
                            -1e18,
                            32767.5,
                            -32768.5};
  for (double value : kValues) {
    SCOPED_TRACE(value);
    // nearbyint follows the current rounding mode, which is half to even unless a program changes
    // it. The table stays within int64_t, as the cast is undefined outside it.
    EXPECT_EQ(platform::RoundHalfEven(value), static_cast<int64_t>(std::nearbyint(value)));
    EXPECT_EQ(platform::RoundHalfAway(value), std::llround(value));
  }
  EXPECT_EQ(platform::RoundHalfAway(std::nan("")), 0);
  EXPECT_EQ(platform::RoundHalfAway(1e300), std::numeric_limits<int64_t>::max());
}

TEST(NumberText, BlankOrMinusThenDigits) {
  struct Case {
    double value;
    const char* text;
  };
  // Whole numbers of up to 15 digits appear in full; 1e15 has 16 and turns to exponent form.
  // 1234567.5 has a fraction, so it is cut to seven figures and becomes 1234568. Negative zero
  // loses its sign.
  const Case kCases[] = {
      {150, " 150"},
      {0, " 0"},
      {-0.0, " 0"},
      {-20, "-20"},
      {1.5, " 1.5"},
      {-0.25, "-0.25"},
      {100000, " 100000"},
      {32767, " 32767"},
      // Seven significant figures beyond the whole numbers shown in full, as %.7G.
      {999999999999999, " 999999999999999"},
      {1e15, " 1E+15"},
      {1234567.5, " 1234568"},
      {0.00001, " 1E-05"},
      {-123456789012.5, "-1.234568E+11"},
      {HUGE_VAL, " INF"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(platform::NumberText(c.value), c.text);
  }
  // ListingNumber adds a blank after the number, while PlainNumber leaves out the one in front.
  EXPECT_EQ(platform::ListingNumber(53), " 53 ");
  EXPECT_EQ(platform::ListingNumber(-1), "-1 ");
  EXPECT_EQ(platform::PlainNumber(-32768), "-32768");
  EXPECT_EQ(platform::PlainNumber(0), "0");
  EXPECT_EQ(platform::NumberText(std::nan("")), " 0");
}

TEST(NumberText, PaddedAsPrintfPadsThem) {
  struct Case {
    int64_t value;
    size_t width;
    const char* zeros;
    const char* blanks;
  };
  // The width counts the minus sign, and zeros go between it and the digits: -5 in 4 places is
  // -005. A number wider than its field is kept whole. INT64_MIN has no positive counterpart in 64
  // bits, so it cannot simply be negated to get its digits.
  constexpr Case kCases[] = {{7, 2, "07", " 7"},
                             {42, 2, "42", "42"},
                             {123, 2, "123", "123"},
                             {0, 4, "0000", "   0"},
                             {-5, 2, "-5", "-5"},
                             {-5, 4, "-005", "  -5"},
                             {INT64_MIN, 2, "-9223372036854775808", "-9223372036854775808"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(platform::ZeroPadded(c.value, c.width), c.zeros);
    EXPECT_EQ(platform::SpacePadded(c.value, c.width), c.blanks);
  }
}

TEST(TextHelpers, TrimBlanksOnlyAndUpperCaseAsciiLetters) {
  EXPECT_EQ(platform::Trim("  a b  "), "a b");
  EXPECT_EQ(platform::Trim("\ta\t"), "\ta\t");  // tabs are no blanks here
  EXPECT_EQ(platform::TrimLeft("  a  "), "a  ");
  EXPECT_EQ(platform::TrimRight("  a  "), "  a");
  EXPECT_EQ(platform::Trim("    "), "");
  // Bytes above 127 must come through unchanged.
  EXPECT_EQ(platform::UpperCase("yellow Sub-7\x82\xe9"), "YELLOW SUB-7\x82\xe9");
}

}  // namespace
