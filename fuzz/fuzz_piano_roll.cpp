// The piano roll of any Music field, in every shape the door draws: every write within
// the roll's rows and columns, in the order of its time, none after the tune's end.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/piano_roll.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view field(reinterpret_cast<const char*>(data), size);
  for (const game::RollShape shape : {game::RollShape{.Rows = 1, .Columns = 71},
                                      game::RollShape{.Rows = 3, .Columns = 71, .Names = true},
                                      game::RollShape{.Rows = 3, .Columns = 5, .Names = true}}) {
    platform::MusicState state;
    const game::PianoRoll roll = game::MakePianoRoll(field, state, shape);
    int64_t last = 0;
    for (const game::RollWrite& w : roll.Writes) {
      if (w.AtMs < last || w.AtMs > roll.TotalMs) __builtin_trap();
      if (w.Row < 0 || w.Row > shape.Rows || w.Column < 0 ||
          static_cast<size_t>(w.Column) + w.Text.size() > static_cast<size_t>(shape.Columns))
        __builtin_trap();
      last = w.AtMs;
    }
  }
  return 0;
}
