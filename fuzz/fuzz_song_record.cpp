// A song record of any bytes, and a reply of any bytes, through what a song shows.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "songs/song_record.h"
#include "songs/song_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const songs::SongRecord song = songs::SongFromBytes(bytes);
  const std::string_view reply =
      bytes.size() > songs::kRecordSize ? bytes.substr(songs::kRecordSize) : "";
  const std::string answer = songs::AnswerText(song);
  for (int hint = 1; hint <= 3; ++hint)
    if (songs::HintPieces(answer, reply, hint).size() != answer.size()) __builtin_trap();
  songs::AnswerMatches(reply, answer);
  songs::PlayText(song.Music);
  for (bool cterm : {false, true})
    if (!songs::MusicClosed(songs::TuneBytes(song.Music, cterm, 71))) __builtin_trap();
  return 0;
}
