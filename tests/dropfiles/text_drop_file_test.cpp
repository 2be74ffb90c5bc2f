/*
 * Checks the text helpers that drop files are read and written with, comparing each result with a
 * literal. Reading splits bytes into lines and turns their text into numbers; writing joins lines
 * again and fits values to a width. Text or positions outside the expected form give an empty
 * string, a zero or the caller's fallback.
 */
#include "dropfiles/text_drop_file.h"

#include <gtest/gtest.h>

namespace dropfiles {
namespace {

TEST(TakeLines, EveryLineEndReadsTheSameAndNoCrSurvives) {
  const std::string kForms[] = {"A \r\n B\r\nC\r\n", "A \n B\nC\n", "A \r B\rC\r", "A \r\n B\nC",
                                "A \n B\r\nC\r"};
  for (const std::string& bytes : kForms) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(TakeLines(bytes, 10, true), (std::vector<std::string>{"A", "B", "C"}));
  }
  // With false the blank after x stays, and the limit of 2 drops z.
  EXPECT_EQ(TakeLines("x \r\ny\r\nz\r\n", 2, false), (std::vector<std::string>{"x ", "y"}));
  EXPECT_TRUE(TakeLines("", 10, true).empty());
  EXPECT_EQ(LineAt({"a"}, 2), "");
  EXPECT_EQ(LineAt({"a"}, 0), "");
}

TEST(JoinCrLf, EveryLineEndsInCrLfAndValuesCannotSplitLines) {
  EXPECT_EQ(JoinCrLf({"a", "", "b\rc\n"}), "a\r\n\r\nbc\r\n");
}

TEST(TextCuts, ClipInsteadOfReadingOutOfBounds) {
  EXPECT_EQ(Left("ab", 5), "ab");
  EXPECT_EQ(Right("ab", 5), "ab");
  EXPECT_EQ(Right("abcdef", 2), "ef");
  // Positions count from 1, so a start of 4 lies just past the end of abc.
  EXPECT_EQ(Mid("abc", 4, 2), "");
  EXPECT_EQ(Mid("abcdef", 3, 2), "cd");
  EXPECT_EQ(FitField("abcdef", 4), "abcd");
  EXPECT_EQ(FitField("ab", 4), "ab  ");
}

TEST(LogonMinuteFrom, TimesAsBbsPackagesWriteThem) {
  struct Case {
    std::string_view text;
    int16_t want;
  };
  // The fallback passed in is -7, which no minute from 0 to 1439 can equal. 4:59 pm is 16 * 60 +
  // 59 = 1019.
  constexpr Case kCases[] = {
      {"09:45", 585},    {"9:45", 585},   {"4:59 pm", 1019}, {"12:05 am", 5},
      {"12:30 PM", 750}, {"23:59", 1439}, {"00:00", 0},      {"16:59:03", 1019},
      {"", -7},          {"25:00", -7},   {"10:75", -7},     {"abc", -7},
      {"13:00 pm", -7},  {"10:0", 600},   {"0945", 585},     {"9999", -7}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LogonMinuteFrom(c.text, -7), c.want);
  }
}

TEST(PortNumberOf, ComTextAndBareNumber) {
  struct Case {
    std::string_view text;
    int16_t want;
  };
  constexpr Case kCases[] = {{"COM1", 1}, {"COM2:", 2}, {"COM12:", 12}, {"1", 1},
                             {" 3", 3},   {"COM0", 0},  {"", 0},        {"LOCAL", 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PortNumberOf(c.text), c.want);
  }
}

TEST(CarriedNumber, WholeNumbersComeBackExactlyEvenBeyondDoublePrecision) {
  // This is 2^53 + 1; a double would round it to 9007199254740992.
  EXPECT_EQ(CarriedNumberText("9007199254740993"), "9007199254740993");
  EXPECT_EQ(CarriedNumberText("6000000000"), "6000000000");
  EXPECT_EQ(CarriedNumberText("-12"), "-12");
  EXPECT_EQ(CarriedNumberText("+7"), "7");
  EXPECT_EQ(CarriedNumberText("12.5"), "12");  // half to even
  EXPECT_EQ(CarriedNumberText("N"), "0");
  EXPECT_EQ(CarriedNumberText(""), "0");
}

}  // namespace
}  // namespace dropfiles
