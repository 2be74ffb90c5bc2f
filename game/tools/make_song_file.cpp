// make_song_file SONGS.TXT MUSIC.DAT: builds the song file from the pack text.
#include <fstream>
#include <iostream>
#include <sstream>

#include "game/song_pack.h"

// Returns 2 for a wrong argument count and 1 when reading, parsing or writing fails. The output is
// opened only after the pack has parsed and holds a song, so a bad pack leaves an existing song
// file as it was.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_song_file songs.txt music.dat\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "make_song_file: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  const game::SongPack pack = game::ParseSongPack(text.str());
  if (!pack.Error.empty()) {
    std::cerr << argv[1] << ": " << pack.Error << "\n";
    return 1;
  }
  if (pack.Songs.empty()) {
    std::cerr << argv[1] << ": no songs\n";
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << game::SongPackBytes(pack);
  // Closing flushes the buffered bytes, so the test after it also catches a late write error.
  out.close();
  if (!out) {
    std::cerr << "make_song_file: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
