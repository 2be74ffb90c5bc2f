// PrintCoded: the one way text reaches both screens, with its colour-code spans, and
// its companions ColorSequence, NewLines and ClearScreen.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "context/door_context.h"

namespace screen {

struct PrintArgs {
  int16_t Foreground = 0;
  int16_t Background = 0;
  int16_t Blink = 0;
  int16_t Beep = 0;
  int16_t Row = 0;
  int16_t Column = 0;
  int16_t NewLine = 0;
  int16_t Center = 0;
  int16_t LetterCase = 0;
  int16_t ColorCodes = 0;
};

struct ColorPieces {
  std::string ForePiece;  // ESC "[1;37;"
  std::string BackPiece;  // "40m"
};
ColorPieces ColorSequence(int16_t foreground, int16_t background, int16_t color_mode);

// The two renditions of a text, before placing: pure.
struct Renditions {
  std::string Coloured;
  std::string Plain;
};
Renditions RenderCoded(std::string_view text, const PrintArgs& args, int16_t color_mode);

// What the caller receives (without the bell) and where the text starts.
struct Rendered {
  std::string Output;
  int16_t Row = 1, Col = 1;  // the clamped, centred start
  int16_t EndCol = 1;        // CursorCol afterwards, before any NewLine
};
Rendered PlaceCoded(std::string_view text, const PrintArgs& args, const CursorState& at,
                    int16_t ansi_mode, int16_t color_mode);

// LetterCase 1 upper case, -1 lower case (letters a-z only), anything else unchanged.
void ApplyLetterCase(std::string& text, int16_t letter_case);

// Text is changed in place when LetterCase is 1 or -1.
void PrintCoded(DoorContext& d, std::string& text, const PrintArgs& args);
void PrintCoded(DoorContext& d, std::string_view text, const PrintArgs& args);

void NewLines(DoorContext& d, int16_t count);
void ClearScreen(DoorContext& d, int16_t& background);  // normalises background in place
void ClearScreen(DoorContext& d, int16_t&& background = 0);

}  // namespace screen
