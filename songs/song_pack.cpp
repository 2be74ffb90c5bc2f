/*
 * Turns pack text into checked songs, and songs back into pack text or record bytes. Reading goes
 * line by line into one open Block; a blank line or the end of the text hands it to Finish, which
 * adds the song to the pack or leaves only errors behind. Values change from UTF-8 to code page
 * 437 on the way in and back on the way out, so the checks and the records work on single bytes.
 * Faults are collected with their line numbers instead of ending the read, so one pass can report
 * many.
 */
#include "songs/song_pack.h"

#include <optional>

#include "platform/console/mirror.h"
#include "platform/files/files.h"
#include "songs/song_check.h"
#include "songs/song_record.h"

namespace songs {

namespace {

// The result points into text, which has to outlive it.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string_view Unquoted(std::string_view value) {
  // The size test keeps a lone quote mark from counting as both ends of a pair. Quote marks inside
  // stay as they are; there is no escape.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    return value.substr(1, value.size() - 2);
  return value;
}

std::string Quoted(const std::string& utf8) {
  // A value that begins with a quote mark is quoted as well, or Unquoted could take its own pair
  // away: "Hey" with its marks is written ""Hey"" and comes back as "Hey".
  const bool needs =
      !utf8.empty() && (utf8.front() == ' ' || utf8.back() == ' ' || utf8.front() == '"');
  return needs ? "\"" + utf8 + "\"" : utf8;
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// One code point from text at i (advanced past it), or nothing when the bytes there are
// no UTF-8.
std::optional<char32_t> NextCodePoint(std::string_view text, size_t& i) {
  // Where char is signed, a byte from 0x80 up would be negative and pass the ASCII test below
  // without this cast.
  const auto lead = static_cast<unsigned char>(text[i]);
  int length = 0;
  char32_t cp = 0;
  // The smallest code point that needs this many bytes. It refuses overlong forms: C1 81 decodes
  // to 0x41, below the 0x80 of a two-byte sequence.
  char32_t least = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  // A sequence cut off by the end of the text is refused before its missing bytes are read.
  if (i + static_cast<size_t>(length) > text.size()) return std::nullopt;
  for (int k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (next & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  // i moves only after the whole sequence has passed, so a failure leaves it at the lead byte.
  i += static_cast<size_t>(length);
  return cp;
}

// Code points below 0x80 stand for themselves, control codes included. The rest are found by
// trying bytes 1 to 31 and 127 to 255 for the one that shows as this character.
std::optional<char> Cp437Of(char32_t cp) {
  if (cp < 0x80) return static_cast<char>(cp);
  for (int byte = 1; byte < 256; ++byte) {
    if (byte >= 32 && byte < 127) continue;  // ASCII stands for itself
    if (platform::Cp437ToUnicode(static_cast<uint8_t>(byte)) == cp) return static_cast<char>(byte);
  }
  return std::nullopt;
}

// The song being gathered. Open is set by its first line that is neither blank nor a comment; Bad
// is set once a fault is reported, and keeps CheckSong away from values that are missing or
// unread.
struct Block {
  PackSong Song;
  bool Open = false;
  bool Bad = false;
  // Indexed 0 clue, 1 notes, 2 title, the order of kNames in Finish and of k in ReadSongPack.
  bool Seen[3] = {false, false, false};
};

// Leaves the block fresh for the next song. With none open it does nothing, so several blank lines
// in a row count as one.
void Finish(Block& block, SongPack& pack) {
  if (!block.Open) return;
  static constexpr const char* kNames[3] = {"clue", "notes", "title"};
  for (int k = 0; k < 3; ++k)
    if (!block.Seen[k]) {
      pack.Errors.push_back(
          {block.Song.Line, "the song has no " + std::string(kNames[k]) + ": line"});
      block.Bad = true;
    }
  if (!block.Bad) {
    const PackSong& song = block.Song;
    const auto problems = CheckSong(song.Clue, song.Notes, song.Title);
    for (const SongProblem& problem : problems) {
      const int line = problem.Field == SongField::Clue    ? song.ClueLine
                       : problem.Field == SongField::Notes ? song.NotesLine
                                                           : song.TitleLine;
      pack.Errors.push_back({line, problem.What});
    }
    if (problems.empty()) {
      if (const auto cut = ClueCutWarning(song.Clue))
        pack.Warnings.push_back({song.ClueLine, *cut});
      pack.Songs.push_back(song);
    }
  }
  block = Block{};
}

}  // namespace

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) out += platform::Utf8(platform::Cp437ToUnicode(static_cast<uint8_t>(c)));
  return out;
}

// On failure bytes keeps what was converted before the fault, so it is of use only after true.
bool Utf8ToCp437(std::string_view text, std::string& bytes, std::string& fault) {
  bytes.clear();
  for (size_t i = 0; i < text.size();) {
    const size_t at = i;
    const auto cp = NextCodePoint(text, i);
    if (!cp) {
      // The column counts bytes from 1 within text, which for a pack line is the value alone,
      // without its key.
      fault = "column " + std::to_string(at + 1) + ": not UTF-8 text";
      return false;
    }
    const auto byte = Cp437Of(*cp);
    if (!byte) {
      fault = "'" + std::string(text.substr(at, i - at)) + "' has no code page 437 form";
      return false;
    }
    bytes += *byte;
  }
  return true;
}

SongPack ReadSongPack(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte-order mark
  SongPack pack;
  Block block;
  // The views taken in the loop point into these strings, so they are kept until it ends.
  const std::vector<std::string> lines = platform::SplitLines(text);
  for (size_t index = 0; index < lines.size(); ++index) {
    const int line_number = static_cast<int>(index) + 1;
    const std::string_view line = TrimBlanks(lines[index]);
    if (line.empty()) {
      Finish(block, pack);
      continue;
    }
    // Skipped before a block can open, so comments alone make no song, and one between a song's
    // lines does not part them.
    if (line.front() == '#') continue;
    if (!block.Open) {
      block.Open = true;
      block.Song.Line = line_number;
    }
    // Only the first colon parts key and value, so "title: A: B" gives the title "A: B".
    const size_t colon = line.find(':');
    const std::string key = colon == std::string_view::npos ? "" : LowerCase(line.substr(0, colon));
    const int k = key == "clue" ? 0 : key == "notes" ? 1 : key == "title" ? 2 : -1;
    if (k < 0) {
      pack.Errors.push_back({line_number, "expected clue:, notes: or title:"});
      block.Bad = true;
      continue;
    }
    if (block.Seen[k]) {
      pack.Errors.push_back({line_number, key + ": given twice in one song"});
      block.Bad = true;
      continue;
    }
    // Set before the value is converted, so that a value with a bad character is not reported by
    // Finish as a missing line too.
    block.Seen[k] = true;
    std::string value;
    std::string fault;
    if (!Utf8ToCp437(Unquoted(TrimBlanks(line.substr(colon + 1))), value, fault)) {
      pack.Errors.push_back({line_number, key + ": " + fault});
      block.Bad = true;
      continue;
    }
    PackSong& song = block.Song;
    (k == 0 ? song.Clue : k == 1 ? song.Notes : song.Title) = std::move(value);
    (k == 0 ? song.ClueLine : k == 1 ? song.NotesLine : song.TitleLine) = line_number;
  }
  // The last song need not be followed by a blank line.
  Finish(block, pack);
  return pack;
}

std::string SongPackText(const std::vector<PackSong>& songs,
                         const std::vector<std::string>& header) {
  std::string text;
  for (const std::string& line : header) text += line.empty() ? "#\n" : "# " + line + "\n";
  // The values line up after "notes: ", as in the song pack.
  auto field = [&](const char* key, const char* gap, const std::string& value) {
    const std::string shown = Quoted(Cp437ToUtf8(value));
    text += key;
    text += shown.empty() ? "\n" : gap + shown + "\n";
  };
  for (const PackSong& song : songs) {
    // This blank line ends the header or the song before.
    if (!text.empty()) text += "\n";
    for (const std::string& comment : song.Comments) text += "# " + comment + "\n";
    field("clue:", "  ", song.Clue);
    field("notes:", " ", song.Notes);
    field("title:", " ", song.Title);
  }
  return text;
}

// Checks nothing: MakeSong cuts a value that is too long without a word.
std::string SongPackBytes(const std::vector<PackSong>& songs) {
  std::string bytes;
  bytes.reserve(songs.size() * kRecordSize);
  for (const PackSong& song : songs)
    bytes += SongBytes(MakeSong(song.Clue, song.Notes, song.Title));
  return bytes;
}

}  // namespace songs
