// One record of music.dat: clue, music and answer, 79 bytes each, blank-padded.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace songs {

constexpr size_t kFieldSize = 79;
constexpr size_t kRecordSize = 237;
constexpr size_t kMaxNotes = 74;      // ESC "[MF" + 74 notes + byte 14 fill the field
constexpr int32_t kMaxSongs = 32766;  // record numbers are 16-bit
constexpr char kMusicEnd = '\x0e';

struct SongRecord {
  std::string Clue = std::string(kFieldSize, ' ');
  std::string Music = std::string(kFieldSize, ' ');
  std::string Answer = std::string(kFieldSize, ' ');
};

// Cut to 79 bytes or padded with blanks.
std::string FieldText(std::string_view text);
// ESC "[MF", the notes (at most 74 kept), byte 14, blanks to 79.
std::string BuildMusicField(std::string_view notes);
SongRecord MakeSong(std::string_view clue, std::string_view notes, std::string_view answer);

// A short buffer is filled with zero bytes, as a read past the end of the file.
SongRecord SongFromBytes(std::string_view bytes);
std::string SongBytes(const SongRecord& song);

// Whole records by the editor's rule (a trailing part over half a record counts).
int64_t EditorCount(uint64_t file_size);

// A record holds a song when its answer is not blanks and zero bytes only.
bool HoldsSong(const SongRecord& song);

}  // namespace songs
