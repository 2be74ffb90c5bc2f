// The song pack's text from any bytes: what it reads as sound songs is written as text
// again, and that text reads back as the same songs with no fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "songs/song_pack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const songs::SongPack pack =
      songs::ReadSongPack(std::string_view(reinterpret_cast<const char*>(data), size));
  const songs::SongPack again = songs::ReadSongPack(songs::SongPackText(pack.Songs));
  if (!again.Errors.empty()) __builtin_trap();
  if (songs::SongPackBytes(again.Songs) != songs::SongPackBytes(pack.Songs)) __builtin_trap();
  return 0;
}
