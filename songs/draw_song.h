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
// Opens the song file at path for reading and draws; nothing when it is missing.
// Throws TrappedError.
std::optional<DrawnSong> DrawSong(const std::string& path, uint32_t seed);

}  // namespace songs
