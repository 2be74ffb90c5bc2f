// make_song_file SONGS.TXT MUSIC.DAT: the build's song pack, read, checked and written
// by the code of `melodarc songs import`.
#include <iostream>

#include "songs/song_tools.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_song_file songs.txt music.dat\n";
    return 2;
  }
  const songs::SongToolResult result = songs::ImportSongs(argv[1], argv[2], false);
  std::cerr << result.Err;
  return result.Status;
}
