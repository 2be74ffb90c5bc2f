// Whether a song works as the door uses it: the notes play as written through the
// door's own music parser and fit the field before byte 14, clue and title fit their 79
// code page 437 characters, and the title is what a caller can type. The song tools
// refuse what fails; the editor warns.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "songs/song_record.h"

namespace songs {

enum class SongField { Clue, Notes, Title };

struct SongProblem {
  SongField Field = SongField::Clue;
  std::string What;  // "notes: column 3: 'h' is not part of the music language"
};

// Clue, notes and title as code page 437 bytes (the notes as typed, without ESC "[MF").
std::vector<SongProblem> CheckSong(std::string_view clue, std::string_view notes,
                                   std::string_view title);

// The clue follows "CLUE   : " on the caller's 80-column row: 71 characters of it are
// shown (colour codes take no column), the rest is cut. A longer clue is stored all the
// same; this says so, as a warning: "clue: 75 characters; a caller sees the first 71".
constexpr size_t kClueShown = 71;
std::optional<std::string> ClueCutWarning(std::string_view clue);

// A record read back into the three texts the song tools write it from: fields without
// their padding, the notes between ESC "[MF" and byte 14. Faults says where the record
// is not what those texts give again byte for byte (a blank record, zero bytes, a tune
// without its end marker); the texts are then the nearest that can be written.
struct DecodedSong {
  std::string Clue;
  std::string Notes;
  std::string Title;
  std::vector<std::string> Faults;
};
DecodedSong DecodeSong(const SongRecord& song);

}  // namespace songs
