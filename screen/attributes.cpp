// PC text attributes: bits 0-3 foreground, 4-6 background, 7 blink.
#include "screen/helpers.h"

namespace screen {

// Foreground 16-31 means the same colour blinking.
uint8_t AttrFromColors(int16_t foreground, int16_t background) {
  int attribute = (foreground & 15) | ((background & 15) << 4);
  if (foreground & 16) attribute |= 0x80;
  return static_cast<uint8_t>(attribute);
}

void ColorsFromAttr(uint8_t attribute, int16_t& foreground, int16_t& background) {
  foreground = static_cast<int16_t>((attribute & 15) + ((attribute & 0x80) ? 16 : 0));
  background = static_cast<int16_t>((attribute >> 4) & 7);
}

}  // namespace screen
