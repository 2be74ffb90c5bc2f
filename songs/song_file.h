// music.dat on disk: found regardless of letter case, read by record, and changed only
// whole: under the song file's lock, written to a new file that replaces the old in one
// rename (platform::ReplaceWhole), so that a game drawing a song needs no lock and never
// sees a half-written file, and a change that fails leaves the file as it was.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/descriptor.h"
#include "platform/files/file_lock.h"
#include "songs/song_record.h"

namespace songs {

// The song file in dir: an entry spelled music.dat in any letter case, else
// dir/music.dat (the name a new file gets).
std::string SongFilePath(const std::string& dir = ".");
// The path as the sysop reads it in a message: absolute, without "./".
std::string ShownSongPath(const std::string& path);
// True when nothing is there (a file that is there but cannot be read is not missing).
bool SongFileMissing(const std::string& path);

// Moved, never copied; closed when its owner goes.
struct SongFile {
  std::string Path;
  platform::OwnedFd Fd;
};

// Opens for reading only and never creates it: false when the file does not exist.
// Throws TrappedError for any other failure.
bool OpenSongFile(SongFile& file, const std::string& path);
void CloseSongFile(SongFile& file);
uint64_t SongFileSize(const SongFile& file);
// Record n (from 1); what lies past the end reads as zero bytes and sets *eof.
SongRecord ReadSong(const SongFile& file, int64_t n, bool* eof = nullptr);
std::string ReadAllBytes(const SongFile& file);  // throws
// The whole file, or nothing when it does not exist. Throws TrappedError.
std::optional<std::string> ReadSongFile(const std::string& path);

// The lock every change holds: platform::LockFile on music.lck beside the song file
// (each change puts a new song file in its place, which cannot carry the lock itself).
struct SongFileLock {
  platform::OwnedFd Fd;
};
std::string SongLockPath(const std::string& song_path);
// Waits for it as LockFile does: throws TrappedError 70 when another holds it too long.
// With a wait that watches signals and a terminal, an unlocked one when that ended it.
SongFileLock LockSongFile(const std::string& song_path, const platform::LockWait& wait = {});

struct SongChange {
  bool Written = false;  // false: change gave nothing, the file was left alone
  bool Created = false;  // there was no song file before
  bool Stopped = false;  // the wait for the lock ended at a signal or a hang-up
  std::string Before;    // the file as the change found it (empty when missing)
  std::string After;     // what was written
};
// One change: under the lock, the file as it is now (empty when missing) goes through
// change; what it gives replaces the file whole, keeping its owner, group and mode.
// Throws TrappedError (the file then stays as it was).
using ChangeOfSongs = std::function<std::optional<std::string>(const std::string& now)>;
SongChange ChangeSongFile(const std::string& song_path, const ChangeOfSongs& change,
                          const platform::LockWait& wait = {});

}  // namespace songs
