// Choosing the next song: uniform among the records that hold a song, reading a few
// records of any file whose songs are not extremely sparse.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "songs/song_record.h"

namespace songs {

constexpr int kRandomPicks = 32;     // draws with rejection before the search
constexpr int kSearchWindow = 1024;  // records the search reads when it finds a song

struct DrawnSong {
  int32_t SongNumber = 0;
  SongRecord Song;
};

using ReadRecord = std::function<SongRecord(int32_t)>;

// Records 1..record_count (capped at 32766); nothing when none of the records read
// holds a song.
std::optional<DrawnSong> DrawFrom(int64_t record_count, uint32_t seed, const ReadRecord& read);
// A song file copied over in place (cp) is empty or short while it is written: a draw
// that finds it shorter than it was counted, by an earlier draw or by its own count,
// draws once more after BeforeRetry (the game's pause until the copy is through).
struct DrawRetry {
  uint64_t CountedSize = 0;
  std::function<void()> BeforeRetry;  // none: no second draw
};
// Opens the song file at path for reading and draws; nothing when it is missing.
// *size_seen: the size of the file the draw was made from. Throws TrappedError.
std::optional<DrawnSong> DrawSong(const std::string& path, uint32_t seed,
                                  const DrawRetry& retry = {}, uint64_t* size_seen = nullptr);

// Why a song file that is there gives no song, as the sysop's line says it after the
// file's name: "is empty", "holds 12 bytes, less than one 237-byte record", ...
std::string NoSongReason(uint64_t file_size);

}  // namespace songs
