#include <cstdint>
#include <string_view>

#include "door/input/input_line.h"

namespace door {

int16_t KeyCodeOf(std::string_view key) {
  const unsigned first = key.empty() ? 0u : static_cast<unsigned char>(key[0]);
  const unsigned second = key.size() < 2 ? 0u : static_cast<unsigned char>(key[1]);
  // An extended key (0, scan code) lands in the high byte; 16 bits as the PC had them.
  return static_cast<int16_t>(static_cast<uint16_t>(first + 256u * second));
}

void KeyCode(DoorContext& d, std::string_view key) { d.Input.LastKeyCode = KeyCodeOf(key); }

}  // namespace door
