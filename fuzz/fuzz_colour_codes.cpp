// Colour-code texts of any bytes, with any arguments, through the pure core and then
// PrintCoded on a headless console.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "screen/print_coded.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const auto arg = [&](size_t i) { return static_cast<int16_t>(static_cast<int8_t>(data[i])); };
  const auto bits = [&](int shift, int mask) {
    return static_cast<int16_t>((data[2] >> shift) & mask);
  };
  const screen::PrintArgs args{.Foreground = arg(0),
                               .Background = arg(1),
                               .Blink = bits(0, 1),
                               .Row = arg(3),
                               .Column = arg(4),
                               .Center = bits(1, 3),
                               .LetterCase = static_cast<int16_t>(bits(3, 3) - 1),
                               .ColorCodes = bits(5, 1)};
  const std::string_view text(reinterpret_cast<const char*>(data) + 6, size - 6);
  const int16_t ansi = (data[5] & 1) ? -1 : 0, colour = (data[5] & 2) ? -1 : 0;
  const screen::Rendered out = screen::PlaceCoded(text, args, {}, ansi, colour);
  if (out.Row < 1 || out.Row > 23 || out.Col < 1 || out.EndCol > 80 || out.EndCol < out.Col)
    __builtin_trap();
  DoorContext d;
  d.Caller.LocalMode = 0;  // no link is open; music found locally is dropped, not played
  d.Caller.AnsiMode = ansi;
  d.Caller.ColorMode = colour;
  d.Caller.LocalDisplay = -1;
  screen::PrintCoded(d, text, args);
  return 0;
}
