// The song pack's text from any bytes: what it reads as sound songs is written as text
// again, and that text reads back as the same songs with no fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/song_pack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const game::SongPack pack =
      game::ReadSongPack(std::string_view(reinterpret_cast<const char*>(data), size));
  const game::SongPack again = game::ReadSongPack(game::SongPackText(pack.Songs));
  if (!again.Errors.empty()) __builtin_trap();
  if (game::SongPackBytes(again.Songs) != game::SongPackBytes(pack.Songs)) __builtin_trap();
  return 0;
}
