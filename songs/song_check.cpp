/*
 * Checks a song's three texts before they are stored, and turns a stored record back into those
 * texts. CheckSong gathers problems from all three fields into one list, so an empty list means
 * none was found. DecodeSong works the other way: it peels the music field down to its notes, then
 * rebuilds the record to see whether the texts give the same bytes. Nothing here changes a song or
 * reads a file.
 */
#include "songs/song_check.h"

#include "platform/console/mirror.h"
#include "platform/numbers.h"
#include "platform/sound.h"
#include "songs/song_text.h"

namespace songs {

namespace {

constexpr std::string_view kMusicStart = "\x1b[MF";

// A byte as the sysop reads it in a message: the character, or its number.
std::string Shown(unsigned char byte) {
  // A blank between quotes is hard to see, so byte 32 is given by number too.
  if (byte > 32 && byte != 127) return "'" + platform::Utf8(platform::Cp437ToUnicode(byte)) + "'";
  return "byte " + std::to_string(byte);
}

std::string Column(size_t at) { return "column " + std::to_string(at + 1) + ": "; }

bool IsControl(unsigned char byte) { return byte < 32 || byte == 127; }

// A text that is too long is still searched for bad bytes, but the search stops at the first one,
// so a field yields at most two problems.
void CheckText(std::vector<SongProblem>& out, SongField field, const char* name,
               std::string_view text, bool typed) {
  const std::string label = std::string(name) + ": ";
  if (platform::Trim(text).empty()) {
    out.push_back({field, label + "empty"});
    return;
  }
  if (text.size() > kFieldSize)
    out.push_back({field, label + std::to_string(text.size()) + " characters; 79 fit"});
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (IsControl(byte)) {
      out.push_back({field, label + Column(i) + "a control character (" + Shown(byte) + ")"});
      return;
    }
    // The caller's line editor takes the characters 32 to 126 only.
    if (typed && byte > 126) {
      out.push_back({field, label + Column(i) + Shown(byte) + " cannot be typed by a caller"});
      return;
    }
  }
}

void CheckNotes(std::vector<SongProblem>& out, std::string_view notes) {
  if (platform::Trim(notes).empty()) {
    out.push_back({SongField::Notes, "notes: empty"});
    return;
  }
  // ESC "[MF" takes 4 bytes and the end marker 1, which leaves 74 of the field's 79.
  if (notes.size() > kMaxNotes)
    out.push_back({SongField::Notes, "notes: " + std::to_string(notes.size()) +
                                         " characters; 74 fit before the end marker (byte 14)"});
  // The player reads the field after ESC "[M": its first letter is the F of MF.
  const std::string played = "F" + std::string(notes);
  for (const platform::MusicFault& fault : platform::MusicFaults(played)) {
    // The added F shifts the notes by one place, so fault.At 3 is the third note character, column
    // 3. A fault past the last character gets no column.
    const std::string where = fault.At > notes.size() ? "" : Column(fault.At - 1);
    out.push_back({SongField::Notes, "notes: " + where + fault.What});
  }
  // Notes can parse without fault and still be silent, so at least one tone must have a frequency
  // above zero.
  platform::MusicState state;
  bool sounds = false;
  for (const platform::Tone& tone : platform::ParseMusic(state, played))
    sounds = sounds || tone.FrequencyHz > 0;
  if (!sounds) out.push_back({SongField::Notes, "notes: no note sounds"});
}

std::string FieldWithoutPadding(std::string_view field) { return platform::TrimRight(field); }

}  // namespace

std::vector<SongProblem> CheckSong(std::string_view clue, std::string_view notes,
                                   std::string_view title) {
  std::vector<SongProblem> out;
  CheckText(out, SongField::Clue, "clue", clue, false);
  CheckNotes(out, notes);
  CheckText(out, SongField::Title, "title", title, true);
  return out;
}

std::optional<std::string> ClueCutWarning(std::string_view clue) {
  // Padding goes first, so trailing blanks alone never cause the warning.
  const std::string whole = platform::TrimRight(clue);
  if (ShownClue(whole, kClueShown).size() == whole.size()) return std::nullopt;
  const size_t shown = ShownLength(whole);
  return "clue: " + std::to_string(shown) + " characters; a caller sees the first " +
         std::to_string(kClueShown) + " (the row ends at column 80)";
}

DecodedSong DecodeSong(const SongRecord& song) {
  DecodedSong decoded;
  decoded.Clue = FieldWithoutPadding(song.Clue);
  decoded.Title = FieldWithoutPadding(song.Answer);
  const std::string music = FieldWithoutPadding(song.Music);
  // notes is a view into music, so music must stay alive and unchanged until the copy into
  // decoded.Notes.
  std::string_view notes = music;
  if (!HoldsSong(song)) {
    decoded.Faults.push_back("holds no song (the draw skips it)");
    return decoded;
  }
  if (SongBytes(song).find('\0') != std::string::npos) decoded.Faults.push_back("holds zero bytes");
  if (notes.substr(0, kMusicStart.size()) == kMusicStart) {
    notes.remove_prefix(kMusicStart.size());
  } else {
    decoded.Faults.push_back("the tune does not begin with ESC [MF");
    // With just the F missing, ESC "[M" is still dropped; any other beginning stays in the notes.
    if (notes.substr(0, 3) == kMusicStart.substr(0, 3)) notes.remove_prefix(3);
  }
  const size_t end = notes.find(kMusicEnd);
  if (end == std::string_view::npos) {
    decoded.Faults.push_back("the tune has no end marker (byte 14)");
  } else {
    // The padding is already trimmed, so whatever follows the marker is more than trailing blanks.
    if (end + 1 < notes.size()) decoded.Faults.push_back("the tune has bytes after its end marker");
    notes = notes.substr(0, end);
  }
  decoded.Notes = std::string(notes);
  // The rebuild is compared only when no fault has been found yet, as a record with a known fault
  // needs no second, vaguer one.
  if (decoded.Faults.empty() &&
      SongBytes(MakeSong(decoded.Clue, decoded.Notes, decoded.Title)) != SongBytes(song))
    decoded.Faults.push_back("holds bytes its texts do not give back (zero bytes, a field cut)");
  return decoded;
}

}  // namespace songs
