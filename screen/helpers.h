// Small screen operations: clear to the end of a line, the screen copy, giant letters,
// the local backspace, and attribute arithmetic.
#pragma once
#include <cstdint>
#include <string_view>

#include "context/door_context.h"
#include "platform/console/screen_model.h"

namespace screen {

using ScreenCopy = platform::CellCopy;

void ClearToEol(DoorContext& d, int16_t row, int16_t column, int16_t background);
void SaveScreen(DoorContext& d, ScreenCopy& buffer, int16_t page = 0, int16_t speed = 1);
// Local console only; without the PC font the text is written at its place.
void BigBanner(DoorContext& d, std::string_view text, std::string_view fill, int16_t row,
               int16_t column, uint8_t attribute);
void LocalBackspace(DoorContext& d, int16_t& row, int16_t& column);
uint8_t AttrFromColors(int16_t foreground, int16_t background);
void ColorsFromAttr(uint8_t attribute, int16_t& foreground, int16_t& background);

}  // namespace screen
