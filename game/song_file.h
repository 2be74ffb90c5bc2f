// music.dat on disk: found regardless of letter case, records read and written at
// their offsets, and replaced whole after a deletion.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "game/song_record.h"
#include "platform/descriptor.h"

namespace game {

// The song file in dir: an entry spelled music.dat in any letter case, else
// dir/music.dat (the name a new file gets).
std::string SongFilePath(const std::string& dir = ".");

// Moved, never copied; closed when its owner goes.
struct SongFile {
  std::string Path;
  platform::OwnedFd Fd;
};

// Opens for reading and writing, created empty when missing. Throws TrappedError.
void OpenSongFile(SongFile& file, const std::string& path);
void CloseSongFile(SongFile& file);
uint64_t SongFileSize(const SongFile& file);
// Record n (from 1); what lies past the end reads as zero bytes and sets *eof.
SongRecord ReadSong(const SongFile& file, int64_t n, bool* eof = nullptr);
void WriteSong(const SongFile& file, int64_t n, const SongRecord& song);  // throws
std::string ReadAllBytes(const SongFile& file);                           // throws

// Writes bytes to music.$$$ beside song_path, flushes it and renames it over
// song_path in one step. On failure the old file stays and message says why.
bool ReplaceSongFile(const std::string& song_path, std::string_view bytes, std::string& message);

}  // namespace game
