// melodarc songs: the song file of the working directory as song-pack text and back.
//   melodarc songs export [FILE]               the songs as text (standard output or FILE)
//   melodarc songs import TEXTFILE [--append]  the text's songs as the song file, or after it
//   melodarc songs check                       the song file's every record checked
// Import checks every song as the door will use it and writes nothing unless all are
// sound; export then import gives the same file byte for byte.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "songs/song_pack.h"

namespace songs {

// The first argument is "songs" (any letter case).
bool IsSongsCommand(const std::vector<std::string>& arguments);
// The arguments after "songs"; prints the result and returns the exit status: 0 done,
// 1 refused or faults found, 2 a command line it does not know.
int RunSongsCommand(const std::vector<std::string>& arguments);

struct SongToolResult {
  int Status = 0;
  std::string Out;  // for standard output
  std::string Err;  // for standard error
};
SongToolResult SongsCommand(const std::vector<std::string>& arguments, const std::string& dir);

// The records as songs for the text, and "record N: ..." for every record that the
// text does not give back byte for byte (blank records are left out).
struct ExportedSongs {
  std::vector<PackSong> Songs;
  std::vector<std::string> Faults;
};
ExportedSongs SongsFromBytes(std::string_view file_bytes);
// "record N: ..." for every fault of the file as the door uses it; empty when sound.
std::vector<std::string> CheckSongBytes(std::string_view file_bytes);
// "record N: ..." for what the songs store but a caller does not see (no fault).
std::vector<std::string> SongWarningsOfBytes(std::string_view file_bytes);

// The commands on explicit paths (text_path "-" is standard input or output).
SongToolResult ExportSongs(const std::string& song_path, const std::string& text_path);
SongToolResult ImportSongs(const std::string& text_path, const std::string& song_path, bool append);
SongToolResult CheckSongFile(const std::string& song_path);

}  // namespace songs
