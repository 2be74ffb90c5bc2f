// What one song shows: the answer text, the tune's bytes for the caller and for the
// local tone player, the hints and the comparison of an answer.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "songs/song_record.h"

namespace songs {

// The Answer field without its trailing blanks.
std::string AnswerText(const SongRecord& song);
// The Clue field as shown with `columns` left on its row: without its trailing blanks,
// and cut where its text (colour codes taking no column) would run past the row and
// wrap onto the next.
std::string ShownClue(std::string_view clue_field, size_t columns);
// The columns a text of the song takes on the screen: its colour codes take none.
size_t ShownLength(std::string_view text);
// The notes for the local tone player: the Music field without trailing blanks,
// without ESC "[M", up to its byte 14 (all of it when the field has none).
std::string PlayText(std::string_view music_field);
// The Music field as the sysop reads it: "ESC[MF T120L8O3CDE" and byte 14 (the PC's
// music-note glyph) as its end marker; other control bytes in caret form ("^@"), the
// padding left off.
std::string ReadableMusic(std::string_view music_field);
// True when every ANSI music sequence (ESC [ M, ESC [ N or ESC [ |) in bytes ends in byte 14.
bool MusicClosed(std::string_view bytes);
// The tune as a remote caller receives it, with `columns` left on its row: the field as
// stored, with byte 14 put after its notes when the field lacks it, without the blanks
// after it that would run past the row (a tune of one or two notes leaves more blanks
// than fit); for a CTerm caller with ESC [ | in place of ESC [ M, which leaves the
// terminal's music setting as the caller chose it.
std::string TuneBytes(std::string_view music_field, bool cterm, size_t columns);

struct HintPiece {
  char Character = ' ';
  int16_t Colour = 3;
};
// Hint 1, 2 or 3: one piece per character of the answer text. Hints 2 and 3 uncover
// the characters that last_guess has in place (letters a-z compared as capitals).
std::vector<HintPiece> HintPieces(std::string_view answer, std::string_view last_guess,
                                  int hint_number);
// Whole texts equal after turning a-z into capitals; nothing else folded.
bool AnswerMatches(std::string_view reply, std::string_view answer);

}  // namespace songs
