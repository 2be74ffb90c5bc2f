#include "songs/draw_song.h"

#include <algorithm>
#include <random>
#include <vector>

#include "songs/song_file.h"

namespace songs {

std::optional<DrawnSong> DrawFrom(int64_t record_count, uint32_t seed, const ReadRecord& read) {
  const int32_t count = static_cast<int32_t>(std::clamp<int64_t>(record_count, 0, kMaxSongs));
  if (count < 1) return std::nullopt;
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int32_t> pick(1, count);
  // Rejection: a hit is uniform among the records that hold a song.
  for (int i = 0; i < kRandomPicks; ++i) {
    const int32_t n = pick(rng);
    SongRecord song = read(n);
    if (HoldsSong(song)) return DrawnSong{n, std::move(song)};
  }
  // Few songs among many blank records: search a bounded window from a random start
  // (the whole file when it is small) and choose among what it holds. Only a file whose
  // songs are so sparse that the window holds none is searched to its end: telling the
  // caller there are no songs when there are would be wrong.
  const int32_t window = std::min<int32_t>(count, kSearchWindow);
  const int32_t start = pick(rng);
  std::vector<DrawnSong> found;
  for (int32_t i = 0; i < count && (i < window || found.empty()); ++i) {
    const int32_t n = (start - 1 + i) % count + 1;
    SongRecord song = read(n);
    if (HoldsSong(song)) found.push_back({n, std::move(song)});
  }
  if (found.empty()) return std::nullopt;
  std::uniform_int_distribution<size_t> among(0, found.size() - 1);
  return found[among(rng)];
}

std::optional<DrawnSong> DrawSong(const std::string& path, uint32_t seed) {
  SongFile file;
  if (!OpenSongFile(file, path)) return std::nullopt;
  return DrawFrom(EditorCount(SongFileSize(file)), seed,
                  [&](int32_t n) { return ReadSong(file, n); });
}

}  // namespace songs
