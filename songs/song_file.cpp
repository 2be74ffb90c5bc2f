/*
 * Finds the song file, reads one record or the whole of it, and replaces it under a lock. Reads
 * give their own offset, so they neither use nor move a shared file position. A change goes
 * through ChangeSongFile, which takes the lock, reads the file, lets the caller's function build
 * the new contents and writes them whole. A missing file is an ordinary result, while most other
 * failures are raised as trapped errors.
 */
#include "songs/song_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/descriptor.h"
#include "platform/error_numbers.h"
#include "platform/exits.h"
#include "platform/files/file_lock.h"
#include "platform/files/files.h"
#include "platform/files/open_file.h"
#include "platform/numbers.h"

namespace songs {

namespace {

// Call this straight after the failed call, before anything else can overwrite errno.
[[noreturn]] void Fail(const std::string& path) {
  platform::ErrorTrap(platform::ErrorNumberFromErrno(errno, path));
}

}  // namespace

std::string SongFilePath(const std::string& dir) {
  namespace fs = std::filesystem;
  const fs::path base = dir.empty() ? fs::path(".") : fs::path(dir);
  std::error_code ec;
  // The lower-case name wins over other spellings. Without it, the first match in directory order
  // is taken, and with no match or an unreadable directory the lower-case path is returned.
  if (fs::exists(base / "music.dat", ec)) return (base / "music.dat").string();
  for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (platform::UpperCase(name) == "MUSIC.DAT") return (base / name).string();
  }
  return (base / "music.dat").string();
}

std::string ShownSongPath(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute.lexically_normal().string();
}

bool SongFileMissing(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a link whose target is gone still counts as present. Failures
  // other than ENOENT do not count as missing either.
  return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

bool OpenSongFile(SongFile& file, const std::string& path) {
  CloseSongFile(file);
  // A FIFO in the song file's place never holds the door: it is refused (75).
  platform::PathEnd end;
  try {
    end = platform::ResolvePathEnd(path);
  } catch (const platform::TrappedError& error) {
    // A missing directory on the way counts as a missing file, unless the error carries a Link;
    // that one is passed on.
    if (error.Number == platform::kPathNotFound && error.Link.empty()) return false;
    throw;
  }
  if (!end.Exists) return false;
  platform::OwnedFd fd = platform::OpenAtEnd(end, O_RDONLY, 0, path);
  file.Path = path;
  file.Fd = std::move(fd);
  return true;
}

void CloseSongFile(SongFile& file) { file.Fd.Reset(); }

uint64_t SongFileSize(const SongFile& file) {
  struct stat st {};
  // Zero stands for a closed file or a failed fstat as well as for an empty file.
  if (!file.Fd.IsOpen() || ::fstat(file.Fd.Get(), &st) != 0 || st.st_size < 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

SongRecord ReadSong(const SongFile& file, int64_t n, bool* eof) {
  std::string buffer(kRecordSize, '\0');
  size_t got = 0;
  if (n >= 1 && file.Fd.IsOpen()) {
    const off_t offset = static_cast<off_t>((n - 1) * static_cast<int64_t>(kRecordSize));
    // pread may return less than asked, so the loop goes on until the record is full. A last
    // record cut short is passed on with just the bytes it has, and eof is set.
    while (got < kRecordSize) {
      const ssize_t r = ::pread(file.Fd.Get(), buffer.data() + got, kRecordSize - got,
                                offset + static_cast<off_t>(got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += static_cast<size_t>(r);
    }
  }
  if (eof) *eof = got < kRecordSize;
  return SongFromBytes(std::string_view(buffer).substr(0, got));
}

std::string ReadAllBytes(const SongFile& file) {
  // The size is taken once: bytes appended later are not read, and if the file shrinks the result
  // is cut to what was read.
  std::string bytes(SongFileSize(file), '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t r =
        ::pread(file.Fd.Get(), bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) Fail(file.Path);
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  bytes.resize(got);
  return bytes;
}

std::optional<std::string> ReadSongFile(const std::string& path) {
  SongFile file;
  if (!OpenSongFile(file, path)) return std::nullopt;
  return ReadAllBytes(file);
}

std::string SongLockPath(const std::string& song_path) {
  // A bare file name has an empty parent path, which puts the lock file in the current directory.
  return (std::filesystem::path(song_path).parent_path() / "music.lck").string();
}

SongFileLock LockSongFile(const std::string& song_path, const platform::LockWait& wait) {
  platform::Clock clock;
  return {platform::LockFile(clock, SongLockPath(song_path), wait)};
}

SongChange ChangeSongFile(const std::string& song_path, const ChangeOfSongs& change,
                          const platform::LockWait& wait) {
  // The lock is held until return, so the contents handed to change are still current among users
  // of this lock when they are replaced.
  const SongFileLock lock = LockSongFile(song_path, wait);
  SongChange result;
  if (!lock.Fd.IsOpen()) {
    result.Stopped = true;
    return result;
  }
  std::optional<std::string> now = ReadSongFile(song_path);
  // Created is set before change decides, so a new file exists only if Written is set too.
  result.Created = !now.has_value();
  result.Before = now.value_or("");
  std::optional<std::string> after = change(result.Before);
  // Nothing from change means leave the file alone: Before is filled in and Written stays false.
  if (!after) return result;
  platform::ReplaceWhole(song_path, *after);
  result.Written = true;
  result.After = std::move(*after);
  return result;
}

}  // namespace songs
