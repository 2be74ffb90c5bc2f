// The colour-number to SGR table: one sequence always states bold-or-reset, the
// foreground and the background, so it needs nothing before it.
#include <array>
#include <string>

#include "screen/output.h"
#include "screen/print_coded.h"

namespace screen {

namespace {

// PC colour order (0 black, 1 blue, 2 green, 3 cyan, 4 red, ...) to ANSI digits.
constexpr std::array<char, 8> kAnsiDigit = {'0', '4', '2', '6', '1', '5', '3', '7'};

}  // namespace

ColorPieces ColorSequence(int16_t foreground, int16_t background, int16_t color_mode) {
  if (color_mode == 0) return {std::string(kEsc) + "[1;37;", "40m"};
  ColorPieces pieces;
  if (foreground < 0 || foreground > 15) foreground = 15;
  pieces.ForePiece =
      std::string(kEsc) + (foreground > 7 ? "[1;3" : "[0;3") + kAnsiDigit[foreground & 7] + ";";
  const int16_t back = (background >= 1 && background <= 7) ? background : 0;
  pieces.BackPiece = std::string("4") + kAnsiDigit[back] + "m";
  return pieces;
}

}  // namespace screen
