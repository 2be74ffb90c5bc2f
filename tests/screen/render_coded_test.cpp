// The pure core of PrintCoded: colour table, renditions and placed output, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "screen/print_coded.h"

namespace screen {
namespace {

// PlaceCoded takes the ANSI flag first and this colour flag last. With ANSI on and colour off the
// text is still positioned but has no colours; with ANSI off it is bare text whatever the colour
// flag says.
constexpr int16_t kColour = -1, kMono = 0;

TEST(ColorSequence, TableOfForegroundsAndBackgrounds) {
  struct Case {
    int16_t fore, back;
    std::string_view fore_piece, back_piece;
  };
  // PC colour numbers and ANSI digits order red and blue differently: 1 is 34, 4 is 31, 3 is 36
  // and 6 is 33. Foregrounds 8-15 use the digit of the colour eight lower with a leading 1 for
  // bold. A foreground outside 0-15 becomes bright white, and a background outside 0-7 becomes
  // black.
  constexpr Case kCases[] = {
      {0, 0, "\x1b[0;30;", "40m"},  {1, 1, "\x1b[0;34;", "44m"},  {2, 2, "\x1b[0;32;", "42m"},
      {3, 3, "\x1b[0;36;", "46m"},  {4, 4, "\x1b[0;31;", "41m"},  {5, 5, "\x1b[0;35;", "45m"},
      {6, 6, "\x1b[0;33;", "43m"},  {7, 7, "\x1b[0;37;", "47m"},  {8, 8, "\x1b[1;30;", "40m"},
      {9, -1, "\x1b[1;34;", "40m"}, {10, 0, "\x1b[1;32;", "40m"}, {11, 0, "\x1b[1;36;", "40m"},
      {12, 0, "\x1b[1;31;", "40m"}, {13, 0, "\x1b[1;35;", "40m"}, {14, 0, "\x1b[1;33;", "40m"},
      {15, 0, "\x1b[1;37;", "40m"}, {16, 9, "\x1b[1;37;", "40m"}, {-3, 200, "\x1b[1;37;", "40m"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.fore << " on " << c.back);
    const ColorPieces pieces = ColorSequence(c.fore, c.back, kColour);
    EXPECT_EQ(pieces.ForePiece, c.fore_piece);
    EXPECT_EQ(pieces.BackPiece, c.back_piece);
  }
  // Without colour the requested 4 on 1 is ignored, and the pieces are bright white on black.
  const ColorPieces mono = ColorSequence(4, 1, kMono);
  EXPECT_EQ(mono.ForePiece + mono.BackPiece, "\x1b[1;37;40m");
}

// The worked examples: what each kind of caller receives.
TEST(PlaceCoded, PressEnterPromptForEachKindOfCaller) {
  const PrintArgs args{.Foreground = 12, .Row = 23, .Column = 1, .Center = 1, .ColorCodes = 1};
  const std::string text = " Press (%}ENTER}) to Continue ";
  // The span opens with a reset, then bright white, then the same colour with 5 in place of the 1.
  // Both are needed: the blinking sequence carries no bold digit and relies on the bold set just
  // before it. The closing code resets and sends the base colour again.
  const Rendered colour = PlaceCoded(text, args, {}, -1, kColour);
  EXPECT_EQ(colour.Output,
            "\x1b[23;26f\x1b[1;31;40m Press (\x1b[0m\x1b[1;37;40m\x1b[5;37;40mENTER\x1b[0m"
            "\x1b[1;31;40m) to Continue \x1b[0m");
  EXPECT_EQ(colour.Row, 23);
  EXPECT_EQ(colour.Col, 26);
  EXPECT_EQ(colour.EndCol, 53);
  // A caller with ANSI but no colour still gets the position and a final reset, and centring is
  // the same. Without ANSI both vanish.
  EXPECT_EQ(PlaceCoded(text, args, {}, -1, kMono).Output,
            "\x1b[23;26f Press (ENTER) to Continue \x1b[0m");
  EXPECT_EQ(PlaceCoded(text, args, {}, 0, kMono).Output, " Press (ENTER) to Continue ");
}

TEST(PlaceCoded, WorkedExamplesInColour) {
  struct Case {
    std::string_view text;
    PrintArgs args;
    std::string_view want;
    int16_t end_col;
  };
  // In the hint line the last star stands right before the closing brace and is still text, since
  // a prefix counts at the opening code only. A span that ends the text restores the base colour
  // before the final reset. The "File not found!" case has neither bell nor line end in its
  // output, because PrintCoded adds those. End columns are start plus visible length: 32 + 15 =
  // 47, and 1 + 26 = 27 for the question.
  const Case kCases[] = {
      {" Want to Try Again [^Y^/^N^]? ",
       {.Foreground = 15, .Row = 10, .Column = 1, .ColorCodes = 1},
       "\x1b[10;1f\x1b[1;37;40m Want to Try Again [\x1b[0m\x1b[1;31;40mY\x1b[0m\x1b[1;37;40m/"
       "\x1b[0m\x1b[1;31;40mN\x1b[0m\x1b[1;37;40m]? \x1b[0m",
       27},
      {" @HINT:@   {****** *********{",
       {.Foreground = 15, .Row = 5, .Column = 1, .ColorCodes = 1},
       "\x1b[5;1f\x1b[1;37;40m \x1b[0m\x1b[1;36;40mHINT:\x1b[0m\x1b[1;37;40m   \x1b[0m"
       "\x1b[1;33;40m****** *********\x1b[0m\x1b[1;37;40m\x1b[0m",
       26},
      {"File not found!",
       {.Foreground = 12, .Beep = 1, .Row = 1, .NewLine = 1, .Center = 1},
       "\x1b[1;32f\x1b[1;31;40mFile not found!\x1b[0m",
       47},
      // Dim blinking text starts with 5 in place of the reset digit: a reset before it
      // keeps a bold left by the colours before (a clear's, a display file's) off it.
      {"x",
       {.Foreground = 3, .Blink = 1, .Row = 2, .Column = 7},
       "\x1b[2;7f\x1b[0m\x1b[5;36;40mx\x1b[0m",
       8},
      {"y",
       {.Foreground = 11, .Blink = 1, .Row = 2},
       "\x1b[2;1f\x1b[1;36;40m\x1b[5;36;40my\x1b[0m",
       2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const Rendered out = PlaceCoded(c.text, c.args, {}, -1, kColour);
    EXPECT_EQ(out.Output, c.want);
    EXPECT_EQ(out.EndCol, c.end_col);
  }
  // Even with the colour flag on, ANSI off yields only the visible characters, and the codes are
  // still removed.
  EXPECT_EQ(PlaceCoded(" @HINT:@   {****** *********{", {.ColorCodes = 1}, {}, 0, kColour).Output,
            " HINT:   ****** *********");
}

TEST(RenderCoded, SpansPrefixesAndBlink) {
  struct Case {
    std::string_view name, text;
    PrintArgs args;
    std::string_view coloured, plain;
  };
  // A star before an opening code selects the dim form, so ^ gives 0;31 instead of 1;31, and a
  // span keeps the base background (44 in the first case). A blinking dim span puts 5 where the 0
  // would be. Codes pair from the left with the next one of the same kind: in "^a^b^" the first
  // two match and the third is printed. In "{a@b@c{" the inner close already returns to the base
  // colour, so c is not yellow although the outer brace is still open.
  const Case kCases[] = {
      {"dim span on a blinking base",
       "a*^b^c",
       {.Foreground = 14, .Background = 1, .Blink = 1, .ColorCodes = 1},
       "\x1b[1;33;44m\x1b[5;33;44ma\x1b[0m\x1b[0;31;44mb\x1b[0m\x1b[1;33;44m\x1b[5;33;44mc",
       "abc"},
      {"dim blink changes the reset digit",
       "x",
       {.Foreground = 3, .Blink = 1},
       "\x1b[5;36;40mx",
       "x"},
      {"percent before an opening brace blinks bright white",
       "%}x}",
       {.ColorCodes = 1},
       "\x1b[0;30;40m\x1b[0m\x1b[1;37;40m\x1b[5;37;40mx\x1b[0m\x1b[0;30;40m",
       "x"},
      {"percent before a closing brace is span text",
       "}x%}",
       {.ColorCodes = 1},
       "\x1b[0;30;40m\x1b[0m\x1b[1;37;40mx%\x1b[0m\x1b[0;30;40m",
       "x%"},
      {"star and percent in either order",
       "%*{a{*%{b{",
       {.Foreground = 7, .ColorCodes = 1},
       "\x1b[0;37;40m\x1b[0m\x1b[5;33;40ma\x1b[0m\x1b[0;37;40m\x1b[0m\x1b[5;33;40mb\x1b[0m"
       "\x1b[0;37;40m",
       "ab"},
      {"only the star next to the code is a prefix",
       "**@x@",
       {.Foreground = 15, .ColorCodes = 1},
       "\x1b[1;37;40m*\x1b[0m\x1b[0;36;40mx\x1b[0m\x1b[1;37;40m",
       "*x"},
      {"inner span closes to the base colour, not the outer",
       "{a@b@c{",
       {.Foreground = 15, .ColorCodes = 1},
       "\x1b[1;37;40m\x1b[0m\x1b[1;33;40ma\x1b[0m\x1b[1;36;40mb\x1b[0m\x1b[1;37;40mc\x1b[0m"
       "\x1b[1;37;40m",
       "abc"},
      {"the odd one out is text",
       "^a^b^",
       {.Foreground = 15, .ColorCodes = 1},
       "\x1b[1;37;40m\x1b[0m\x1b[1;31;40ma\x1b[0m\x1b[1;37;40mb^",
       "ab^"},
      {"codes off: all text", "%{a{", {.Foreground = 15}, "\x1b[1;37;40m%{a{", "%{a{"},
      {"out-of-range foreground blinks bright",
       "x",
       {.Foreground = -1, .Blink = 1},
       "\x1b[1;37;40m\x1b[5;37;40mx",
       "x"},
      {"all seven codes",
       "@a@^b^|c|{d{}e}~f~`g`",
       {.Foreground = 7, .ColorCodes = 1},
       "\x1b[0;37;40m\x1b[0m\x1b[1;36;40ma\x1b[0m\x1b[0;37;40m\x1b[0m\x1b[1;31;40mb\x1b[0m"
       "\x1b[0;37;40m\x1b[0m\x1b[1;35;40mc\x1b[0m\x1b[0;37;40m\x1b[0m\x1b[1;33;40md\x1b[0m"
       "\x1b[0;37;40m\x1b[0m\x1b[1;37;40me\x1b[0m\x1b[0;37;40m\x1b[0m\x1b[1;34;40mf\x1b[0m"
       "\x1b[0;37;40m\x1b[0m\x1b[1;32;40mg\x1b[0m\x1b[0;37;40m",
       "abcdefg"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Renditions r = RenderCoded(c.text, c.args, kColour);
    EXPECT_EQ(r.Coloured, c.coloured);
    EXPECT_EQ(r.Plain, c.plain);
  }
}

TEST(RenderCoded, TextWithoutSpansIsTheSameWithCodesOnOrOff) {
  // Every byte 0-255 once: each code character is alone, so nothing is a span.
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
  // Both entries must be std::string so that the zero byte inside every_byte survives and the list
  // has one element type. Stars and a percent sign with no code character after them are plain
  // text, even when the stars come in pairs.
  for (const std::string& text : {std::string("Plain *text* 100% done"), every_byte}) {
    const Renditions on = RenderCoded(text, {.Foreground = 10, .ColorCodes = 1}, kColour);
    const Renditions off = RenderCoded(text, {.Foreground = 10}, kColour);
    EXPECT_EQ(on.Coloured, off.Coloured);
    EXPECT_EQ(on.Plain, text);
  }
}

TEST(RenderCoded, ManySpansInALongText) {
  // 100,000 spans: converting each one must not copy the whole text again.
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "%@x@";
  const Renditions r = RenderCoded(text, {.Foreground = 15, .ColorCodes = 1}, kColour);
  EXPECT_EQ(r.Plain, std::string(100000, 'x'));
  // This is what one "%@x@" turns into: reset, bright cyan, blinking cyan, the x, reset, and the
  // base colour again, 39 bytes in all.
  const std::string one_span = "\x1b[0m\x1b[1;36;40m\x1b[5;36;40mx\x1b[0m\x1b[1;37;40m";
  // The 10 is the length of the opening base colour sequence, sent once ahead of the spans, so the
  // total is 10 + 100,000 * 39 = 3,900,010 bytes.
  EXPECT_EQ(r.Coloured.size(), 10 + 100000 * one_span.size());
  EXPECT_EQ(r.Coloured.substr(10, one_span.size()), one_span);
}

TEST(RenderCoded, LetterCaseAppliesToLettersOnly) {
  EXPECT_EQ(RenderCoded("Abc {x} 9", {.LetterCase = 1}, kColour).Plain, "ABC {X} 9");
  EXPECT_EQ(RenderCoded("Abc {X} 9", {.LetterCase = -1}, kColour).Plain, "abc {x} 9");
  // 1 raises and -1 lowers the letters; another value such as 2 leaves the text as it was. The
  // braces above stay because codes are off.
  EXPECT_EQ(RenderCoded("Abc", {.LetterCase = 2}, kColour).Plain, "Abc");
}

TEST(PlaceCoded, ClampingCentringAndColumnAdvance) {
  struct Case {
    std::string_view name;
    size_t length;
    PrintArgs args;
    CursorState at;
    int16_t row, col, end_col;
  };
  // Centring starts at (80 - length) / 2, raised to at least 1: 78 characters give 1, 80 give 0
  // and so 1, empty text gives 40. It overrides Column, but needs Center to be exactly 1 and at
  // most 80 characters; longer text falls back to the tracked column. The end column is start plus
  // length, held at 80, so 70 from column 20 gives 80 and not 90. Rows stop at 23, above the bar.
  const Case kCases[] = {
      {"row 30 is row 23", 3, {.Row = 30}, {5, 7}, 23, 7, 10},
      {"row and column 0 keep the tracked cursor", 3, {}, {12, 40}, 12, 40, 43},
      {"column 200 is column 80", 1, {.Column = 200}, {}, 1, 80, 80},
      {"negative row and column", 1, {.Row = -4, .Column = -9}, {}, 1, 1, 2},
      {"70 characters from column 20 end at 80", 70, {.Column = 20}, {}, 1, 20, 80},
      {"centre 80 characters", 80, {.Column = 9, .Center = 1}, {}, 1, 1, 80},
      {"centre 79 characters", 79, {.Column = 9, .Center = 1}, {}, 1, 1, 80},
      {"centre 78 characters", 78, {.Column = 9, .Center = 1}, {}, 1, 1, 79},
      {"81 characters are not centred", 81, {.Center = 1}, {4, 33}, 4, 33, 80},
      {"Center 2 does not centre", 10, {.Column = 3, .Center = 2}, {}, 1, 3, 13},
      {"empty text centred", 0, {.Center = 1}, {}, 1, 40, 40},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Rendered out = PlaceCoded(std::string(c.length, 'x'), c.args, c.at, -1, kColour);
    EXPECT_EQ(out.Row, c.row);
    EXPECT_EQ(out.Col, c.col);
    EXPECT_EQ(out.EndCol, c.end_col);
    // Built from the expected row and column, so the sequence sent to the caller is checked
    // against the same numbers that the result reports.
    const std::string position =
        "\x1b[" + std::to_string(c.row) + ";" + std::to_string(c.col) + "f";
    EXPECT_EQ(out.Output.substr(0, position.size()), position);
  }
}

}  // namespace
}  // namespace screen
