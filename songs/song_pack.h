// The song pack's text format, which the build's song pack, `melodarc songs import` and
// `melodarc songs export` share: UTF-8 text, one song a block of "clue:", "notes:" and
// "title:" lines, blocks parted by blank lines, "#" lines comments. A value is trimmed,
// unless it is written in double quotes (then it is taken as it stands, so that leading
// or trailing blanks survive). Clue and title are code page 437 once read.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace songs {

struct PackSong {
  std::string Clue;  // code page 437
  std::string Notes;
  std::string Title;  // code page 437
  int Line = 0;       // where the block starts
  int ClueLine = 0, NotesLine = 0, TitleLine = 0;
  std::vector<std::string> Comments;  // written as "# " lines above the song; never read
};

struct PackError {
  int Line = 0;
  std::string What;
};

struct SongPack {
  std::vector<PackSong> Songs;      // the songs that are sound, in order
  std::vector<PackError> Errors;    // every fault of the text and of every song, by line
  std::vector<PackError> Warnings;  // what a sound song stores but a caller does not see
};

// Reads the text and checks every song as the door will use it (CheckSong).
SongPack ReadSongPack(std::string_view text);

// The songs as pack text, after the comment lines of header (each without its "# ").
// Reading it back gives the same songs.
std::string SongPackText(const std::vector<PackSong>& songs,
                         const std::vector<std::string>& header = {});
// The songs as music.dat: one 237-byte record per song, in order.
std::string SongPackBytes(const std::vector<PackSong>& songs);

// Code page 437 and UTF-8: every byte but 0 has its character (the PC glyphs for the
// control bytes). Utf8ToCp437 fails on text that is not UTF-8 or holds a character with
// no code page 437 form, and says which.
std::string Cp437ToUtf8(std::string_view bytes);
bool Utf8ToCp437(std::string_view text, std::string& bytes, std::string& fault);

}  // namespace songs
