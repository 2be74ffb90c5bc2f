/*
 * Converts between three separate fields and the flat bytes of a record; what is written passes
 * through FieldText, so each field fills its 79 bytes and the records after it stay aligned.
 */
#include "songs/song_record.h"

namespace songs {

std::string FieldText(std::string_view text) {
  std::string field(text.substr(0, kFieldSize));
  field.resize(kFieldSize, ' ');
  return field;
}

std::string BuildMusicField(std::string_view notes) {
  std::string field = "\x1b[MF";
  field += notes.substr(0, kMaxNotes);
  field += kMusicEnd;
  return FieldText(field);
}

SongRecord MakeSong(std::string_view clue, std::string_view notes, std::string_view answer) {
  return {FieldText(clue), BuildMusicField(notes), FieldText(answer)};
}

SongRecord SongFromBytes(std::string_view bytes) {
  std::string whole(bytes.substr(0, kRecordSize));
  // Without this fill, substr would throw for a buffer that ends before the second or third field
  // starts.
  whole.resize(kRecordSize, '\0');
  return {whole.substr(0, kFieldSize), whole.substr(kFieldSize, kFieldSize),
          whole.substr(2 * kFieldSize, kFieldSize)};
}

std::string SongBytes(const SongRecord& song) {
  return FieldText(song.Clue) + FieldText(song.Music) + FieldText(song.Answer);
}

int64_t EditorCount(uint64_t file_size) {
  // 237 is odd, so a remainder is never exactly half a record.
  return static_cast<int64_t>((file_size + kRecordSize / 2) / kRecordSize);
}

bool HoldsSong(const SongRecord& song) {
  for (char c : song.Answer)
    if (c != ' ' && c != '\0') return true;
  return false;
}

}  // namespace songs
