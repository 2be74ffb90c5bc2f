// A song record of any bytes, and a reply of any bytes, through what a song shows.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/song_record.h"
#include "game/song_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const game::SongRecord song = game::SongFromBytes(bytes);
  const std::string_view reply =
      bytes.size() > game::kRecordSize ? bytes.substr(game::kRecordSize) : "";
  const std::string answer = game::AnswerText(song);
  for (int hint = 1; hint <= 3; ++hint)
    if (game::HintPieces(answer, reply, hint).size() != answer.size()) __builtin_trap();
  game::AnswerMatches(reply, answer);
  game::PlayText(song.Music);
  for (bool cterm : {false, true})
    if (!game::MusicClosed(game::TuneBytes(song.Music, cterm, 71))) __builtin_trap();
  return 0;
}
