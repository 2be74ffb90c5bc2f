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

namespace {

struct Attempt {
  std::optional<DrawnSong> Song;
  uint64_t Size = 0;
  bool CameShort = false;  // a record it counted read short: the file shrank under it
};

Attempt DrawOnce(const std::string& path, uint32_t seed) {
  Attempt attempt;
  SongFile file;
  if (!OpenSongFile(file, path)) return attempt;
  attempt.Size = SongFileSize(file);
  const int64_t count = EditorCount(attempt.Size);
  attempt.Song = DrawFrom(count, seed, [&](int32_t n) {
    bool eof = false;
    SongRecord song = ReadSong(file, n, &eof);
    // The last record counted may be a partial one (over half a record) by rule.
    const bool counted_whole = static_cast<uint64_t>(n) * kRecordSize <= attempt.Size;
    if (eof && counted_whole) attempt.CameShort = true;
    return song;
  });
  return attempt;
}

}  // namespace

std::optional<DrawnSong> DrawSong(const std::string& path, uint32_t seed, const DrawRetry& retry,
                                  uint64_t* size_seen) {
  Attempt attempt = DrawOnce(path, seed);
  const bool shrank = attempt.CameShort || attempt.Size < retry.CountedSize;
  if (!attempt.Song && shrank && retry.BeforeRetry) {
    retry.BeforeRetry();
    attempt = DrawOnce(path, seed + 1);
  }
  if (size_seen) *size_seen = attempt.Size;
  return std::move(attempt.Song);
}

std::string NoSongReason(uint64_t file_size) {
  const std::string bytes = std::to_string(file_size) + (file_size == 1 ? " byte" : " bytes");
  if (file_size == 0) return "is empty";
  const int64_t records = EditorCount(file_size);
  if (records < 1) return "holds " + bytes + ", less than one 237-byte record";
  std::string reason = records == 1 ? "holds no song: its one record has no title"
                                    : "holds no song: none of its " + std::to_string(records) +
                                          " records has a title";
  reason += " (blanks or zero bytes only)";
  if (file_size % kRecordSize != 0)
    reason += "; its " + bytes + " are no whole number of 237-byte records";
  return reason;
}

}  // namespace songs
