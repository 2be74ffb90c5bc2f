/*
 * Derives what is shown, played or compared from a song's stored fields, leaving the record itself
 * alone. Clues and the blanks after a tune are cut to the room left on the row, and music is
 * closed with byte 14 so that the text after it is not taken for notes. Hints and the final
 * comparison fold letters through the same platform function, so they agree on which characters
 * are right.
 */
#include "songs/song_text.h"

#include "platform/numbers.h"
#include "screen/print_coded.h"

namespace songs {

namespace {

constexpr std::string_view kAnsiMusic = "\x1b[M";
// CTerm plays ESC [ | with ESC [ M's notes and first-character rule in every one of its
// music settings, and never takes it for Delete Line.
constexpr std::string_view kCtermMusic = "\x1b[|";

}  // namespace

std::string AnswerText(const SongRecord& song) { return platform::TrimRight(song.Answer); }

size_t ShownLength(std::string_view text) {
  return screen::RenderCoded(text, {.ColorCodes = 1}, -1).Plain.size();
}

// Drops one byte at a time and measures again, because with colour codes in the text the byte
// count does not tell the columns.
std::string ShownClue(std::string_view clue_field, size_t columns) {
  std::string clue = platform::TrimRight(clue_field);
  while (!clue.empty() && ShownLength(clue) > columns) clue.pop_back();
  return clue;
}

std::string PlayText(std::string_view music_field) {
  std::string text = platform::TrimRight(music_field);
  if (text.size() < 3) return {};
  // The three bytes go without being compared, and the F after them stays: ESC "[MFCDE" gives
  // "FCDE".
  text.erase(0, 3);
  const size_t end = text.find(kMusicEnd);
  if (end != std::string::npos) text.resize(end);
  return text;
}

std::string ReadableMusic(std::string_view music_field) {
  constexpr std::string_view kStart = "\x1b[MF";
  // Zero bytes go as well as blanks, so a record read past the end of the file shows as empty
  // text.
  size_t end = music_field.size();
  while (end > 0 && (music_field[end - 1] == ' ' || music_field[end - 1] == '\0')) --end;
  std::string_view field = music_field.substr(0, end);
  std::string text;
  if (field.substr(0, kStart.size()) == kStart) {
    text = "ESC[MF ";  // the notes apart from the M command they follow, as typed
    field.remove_prefix(kStart.size());
  }
  // Caret form adds 64 to the control byte: 7 becomes "^G".
  for (char c : field) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 27)
      text += "ESC";
    else if (byte == static_cast<unsigned char>(kMusicEnd))
      text += c;
    else if (byte < 32)
      text += {'^', static_cast<char>(byte + 64)};
    else if (byte == 127)
      text += "^?";
    else
      text += c;
  }
  return text;
}

// Inside a sequence only byte 14 matters, so a second ESC [ M before it does not nest.
bool MusicClosed(std::string_view bytes) {
  bool in_music = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (in_music) {
      if (bytes[i] == kMusicEnd) in_music = false;
    } else if (bytes[i] == '\x1b' && i + 2 < bytes.size() && bytes[i + 1] == '[' &&
               (bytes[i + 2] == 'M' || bytes[i + 2] == 'N' || bytes[i + 2] == '|')) {
      in_music = true;
      i += 2;
    }
  }
  return !in_music;
}

std::string TuneBytes(std::string_view music_field, bool cterm, size_t columns) {
  std::string tune(music_field);
  if (!MusicClosed(tune)) {
    // Notes that filled the whole field: close them, or the caller's terminal takes
    // everything that follows as music.
    const size_t last = tune.find_last_not_of(' ');
    // Behind the last note, not behind the padding. A field with no blanks at its end grows to 80
    // bytes.
    const size_t at = (last == std::string::npos) ? 0 : last + 1;
    tune.insert(at, 1, kMusicEnd);
  }
  // What follows the music is shown: blanks past the row's end would wrap onto the next.
  const size_t end = tune.rfind(kMusicEnd);
  if (end != std::string::npos)
    while (tune.size() - end - 1 > columns && tune.back() == ' ') tune.pop_back();
  if (!cterm) return tune;
  // Both openings are three bytes long, so the swap moves nothing else in the tune.
  for (size_t at = tune.find(kAnsiMusic); at != std::string::npos;
       at = tune.find(kAnsiMusic, at + kCtermMusic.size()))
    tune.replace(at, kAnsiMusic.size(), kCtermMusic);
  return tune;
}

// For the answer "BLUE MOON" and the last guess "blues", hint 1 shows "**** ****" and hints 2 and
// 3 show "BLUE ****". Blanks are given away in every hint, and places past the end of the guess
// stay hidden.
std::vector<HintPiece> HintPieces(std::string_view answer, std::string_view last_guess,
                                  int hint_number) {
  std::vector<HintPiece> pieces;
  pieces.reserve(answer.size());
  for (size_t i = 0; i < answer.size(); ++i) {
    const char c = answer[i];
    if (c == ' ') {
      pieces.push_back({' ', static_cast<int16_t>(hint_number == 2 ? 3 : 2)});
    } else if (hint_number > 1 && i < last_guess.size() &&
               platform::UpperCaseLetter(last_guess[i]) == platform::UpperCaseLetter(c)) {
      pieces.push_back({c, 12});
    } else {
      pieces.push_back({'*', 3});
    }
  }
  return pieces;
}

bool AnswerMatches(std::string_view reply, std::string_view answer) {
  // Equal lengths keep the index below valid for both texts; a reply with an extra blank at its
  // end does not match.
  if (reply.size() != answer.size()) return false;
  for (size_t i = 0; i < reply.size(); ++i)
    if (platform::UpperCaseLetter(reply[i]) != platform::UpperCaseLetter(answer[i])) return false;
  return true;
}

}  // namespace songs
