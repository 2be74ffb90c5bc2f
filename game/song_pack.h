// The song pack text: blocks of "clue:", "notes:" and "title:" lines, "#" comments.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace game {

struct PackSong {
  std::string Clue;
  std::string Notes;
  std::string Title;
  int Line = 0;  // where the block starts, for messages
};

struct SongPack {
  std::vector<PackSong> Songs;
  std::string Error;  // empty when the text is sound
};

// Every block needs all three lines; clue and title at most 79 characters, notes at
// most 74, the title not blank.
SongPack ParseSongPack(std::string_view text);
// The pack as music.dat: one 237-byte record per song, in order.
std::string SongPackBytes(const SongPack& pack);

}  // namespace game
