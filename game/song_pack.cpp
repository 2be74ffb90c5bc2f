/*
 * Turns pack text into songs in one pass, and songs into record bytes. ParseSongPack gathers field
 * lines into one open block, which a blank line or the end of the text closes through Check. The
 * first problem stops the parse but leaves the songs finished before it in the pack, so Error must
 * be looked at before Songs is used.
 */
#include "game/song_pack.h"

#include "game/song_record.h"
#include "platform/numbers.h"

namespace game {

namespace {

std::string Check(const PackSong& song) {
  const std::string at = "song at line " + std::to_string(song.Line) + ": ";
  if (song.Clue.empty() || song.Notes.empty() || song.Title.empty())
    return at + "needs clue:, notes: and title: lines";
  if (song.Clue.size() > kFieldSize) return at + "clue longer than 79 characters";
  if (song.Notes.size() > kMaxNotes) return at + "notes longer than 74 characters";
  if (song.Title.size() > kFieldSize) return at + "title longer than 79 characters";
  return {};
}

}  // namespace

SongPack ParseSongPack(std::string_view text) {
  SongPack pack;
  PackSong current;
  bool open = false;
  int line_number = 0;
  // Does nothing when no block is open, so several blank lines in a row add no empty songs.
  auto finish = [&]() -> bool {
    if (!open) return true;
    pack.Error = Check(current);
    if (!pack.Error.empty()) return false;
    pack.Songs.push_back(current);
    current = {};
    open = false;
    return true;
  };
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    start = end + 1;
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string trimmed = platform::Trim(line);
    if (trimmed.empty()) {
      if (!finish()) return pack;
      continue;
    }
    // Skipped before the block handling below, so a comment inside a block neither ends it nor
    // counts as a field.
    if (trimmed[0] == '#') continue;
    // Only the first colon splits the line: "title: One: Two" gives the value "One: Two". Keys
    // must match in lower case.
    const size_t colon = trimmed.find(':');
    const std::string key = colon == std::string::npos ? "" : trimmed.substr(0, colon);
    const std::string value =
        colon == std::string::npos ? "" : platform::Trim(trimmed.substr(colon + 1));
    if (!open) {
      open = true;
      current.Line = line_number;
    }
    std::string* field = key == "clue"    ? &current.Clue
                         : key == "notes" ? &current.Notes
                         : key == "title" ? &current.Title
                                          : nullptr;
    if (!field) {
      pack.Error = "line " + std::to_string(line_number) + ": expected clue:, notes: or title:";
      return pack;
    }
    if (!field->empty()) {
      pack.Error = "line " + std::to_string(line_number) + ": " + key + ": given twice";
      return pack;
    }
    *field = value;
  }
  // Closes a last block that no blank line ended; a failure is already in pack.Error, so the
  // result is not needed.
  finish();
  return pack;
}

std::string SongPackBytes(const SongPack& pack) {
  std::string bytes;
  for (const PackSong& song : pack.Songs)
    bytes += SongBytes(MakeSong(song.Clue, song.Notes, song.Title));
  return bytes;
}

}  // namespace game
