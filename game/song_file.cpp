/*
 * Keeps songs as equal-sized records in one file and reaches each by its number. OpenSongFile puts
 * a descriptor into a SongFile, and the read and write functions pass it explicit offsets, so no
 * file position is shared between them. ReplaceSongFile works on paths alone: after its rename, a
 * SongFile opened earlier still refers to the old contents until it is opened again.
 */
#include "game/song_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/descriptor.h"
#include "platform/exits.h"
#include "platform/files.h"
#include "platform/numbers.h"

namespace game {

namespace {

// Must run straight after the failed call, before anything else can change errno.
[[noreturn]] void Fail(const std::string& path) {
  platform::ErrorTrap(platform::ErrorNumberFromErrno(errno, path));
}

}  // namespace

std::string SongFilePath(const std::string& dir) {
  namespace fs = std::filesystem;
  const fs::path base = dir.empty() ? fs::path(".") : fs::path(dir);
  std::error_code ec;
  if (fs::exists(base / "music.dat", ec)) return (base / "music.dat").string();
  // Reached only when the lower-case name is not found. Directory order is unspecified, so any of
  // several other spellings may win; a directory that cannot be read falls through to the default
  // name.
  for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (platform::UpperCase(name) == "MUSIC.DAT") return (base / name).string();
  }
  return (base / "music.dat").string();
}

void OpenSongFile(SongFile& file, const std::string& path) {
  CloseSongFile(file);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) Fail(path);
  file.Path = path;
  file.Fd.Reset(fd);
}

void CloseSongFile(SongFile& file) { file.Fd.Reset(); }

uint64_t SongFileSize(const SongFile& file) {
  struct stat st {};
  // A closed descriptor or a failed fstat gives 0, the same as an empty file.
  if (!file.Fd.IsOpen() || ::fstat(file.Fd.Get(), &st) != 0 || st.st_size < 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

SongRecord ReadSong(const SongFile& file, int64_t n, bool* eof) {
  std::string buffer(kRecordSize, '\0');
  size_t got = 0;
  if (n >= 1 && file.Fd.IsOpen()) {
    // Records count from 1: at 237 bytes each, record 3 starts at byte 474.
    const off_t offset = static_cast<off_t>((n - 1) * static_cast<int64_t>(kRecordSize));
    while (got < kRecordSize) {
      const ssize_t r = ::pread(file.Fd.Get(), buffer.data() + got, kRecordSize - got,
                                offset + static_cast<off_t>(got));
      if (r < 0 && errno == EINTR) continue;
      // An error ends the loop as the end of the file does; both leave got short, which sets eof.
      if (r <= 0) break;
      got += static_cast<size_t>(r);
    }
  }
  if (eof) *eof = got < kRecordSize;
  return SongFromBytes(std::string_view(buffer).substr(0, got));
}

void WriteSong(const SongFile& file, int64_t n, const SongRecord& song) {
  if (n < 1) platform::ErrorTrap(52);
  const std::string bytes = SongBytes(song);
  const off_t offset = static_cast<off_t>((n - 1) * static_cast<int64_t>(kRecordSize));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = ::pwrite(file.Fd.Get(), bytes.data() + done, bytes.size() - done,
                               offset + static_cast<off_t>(done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) Fail(file.Path);
    done += static_cast<size_t>(w);
  }
}

std::string ReadAllBytes(const SongFile& file) {
  // The size is taken once: bytes appended later are left out, and if the file shrinks meanwhile,
  // the final resize drops the unread tail.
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

bool ReplaceSongFile(const std::string& song_path, std::string_view bytes, std::string& message) {
  // The same directory keeps the rename within one file system, which rename requires.
  const std::string temp = (std::filesystem::path(song_path).parent_path() / "music.$$$").string();
  platform::OwnedFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!fd.IsOpen()) {
    message = "Cannot create " + temp + ": " + std::strerror(errno);
    return false;
  }
  bool ok = platform::WriteAll(fd.Get(), bytes) && ::fsync(fd.Get()) == 0;
  // errno is saved before Close can change it, and an error from Close counts only when nothing
  // failed earlier.
  int error = ok ? 0 : errno;
  if (const int closed = fd.Close(); error == 0) error = closed;  // a late write error
  ok = error == 0;
  if (!ok) {
    message = "Cannot write " + temp + ": " + std::strerror(error);
    ::unlink(temp.c_str());
    return false;
  }
  if (::rename(temp.c_str(), song_path.c_str()) != 0) {
    message = "Cannot rename " + temp + " to " + song_path + ": " + std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace game
