// The writers of platform/files/files.h: in place with the room reserved first, whole
// replacement keeping owner, group and mode, the log's append, and records at offsets.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/descriptor.h"
#include "platform/exits.h"
#include "platform/files/files.h"
#include "platform/files/new_file_owner.h"
#include "platform/files/open_file.h"

namespace platform {

namespace {

[[noreturn]] void Fail(int err, const std::string& host_path) {
  FileErrorTrap(ErrorNumberFromErrno(err, host_path), host_path);
}

uint64_t SizeOf(int fd, const std::string& host_path) {
  struct stat st {};
  if (fstat(fd, &st) != 0) Fail(errno, host_path);
  return static_cast<uint64_t>(st.st_size);
}

// A file that a failed write made longer goes back to its old length.
void CutBack(int fd, uint64_t old_size) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) <= old_size) return;
  if (ftruncate(fd, static_cast<off_t>(old_size)) != 0) {
    // Nothing more can be done; the failure that led here is what the door reports.
  }
}

// The room for [start, start + size): fallocate where the file system has it; elsewhere
// zeros are written from the old end on, where no old content lies. 0, or an errno.
int Reserve(int fd, off_t start, size_t size, uint64_t old_size) {
  if (fallocate(fd, 0, start, static_cast<off_t>(size)) == 0) return 0;
  if (errno != EOPNOTSUPP) return errno;
  const uint64_t end = static_cast<uint64_t>(start) + size;
  static constexpr char kZeros[4096] = {};
  for (uint64_t at = std::max<uint64_t>(old_size, static_cast<uint64_t>(start)); at < end;) {
    const ssize_t n =
        pwrite(fd, kZeros, std::min<uint64_t>(sizeof kZeros, end - at), static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    at += static_cast<uint64_t>(n);
  }
  return 0;
}

void CloseOrFail(OwnedFd& fd, const std::string& host_path) {
  if (const int error = fd.Close(); error != 0) Fail(error, host_path);
}

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// OpenAtEnd with O_CREAT (mode 0644 under the umask). A file this open made is given to
// the directory's owner when root runs (platform/files/new_file_owner.h); when that
// fails, the new file is removed again and the open fails.
OwnedFd OpenOrCreate(const PathEnd& end, int flags, const std::string& host_path) {
  struct stat st {};
  const bool missing =
      fstatat(end.Dir.Get(), end.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
  OwnedFd fd = OpenAtEnd(end, flags | O_CREAT, 0644, host_path);
  if (missing) {
    if (const int error = GiveToDirectoryOwner(end.Dir.Get(), fd.Get()); error != 0) {
      unlinkat(end.Dir.Get(), end.Name.c_str(), 0);
      Fail(error, host_path);
    }
  }
  return fd;
}

void RewriteAtEnd(const PathEnd& end, std::string_view bytes, const std::string& host_path) {
  OwnedFd fd = OpenOrCreate(end, O_WRONLY, host_path);
  WriteAtReserved(fd.Get(), 0, bytes, host_path);
  if (ftruncate(fd.Get(), static_cast<off_t>(bytes.size())) != 0) Fail(errno, host_path);
  CloseOrFail(fd, host_path);
}

// A failure is trapped with the path of the file the directory is made for.
void MakeDirectoryIfMissing(const std::string& host_dir, const std::string& for_path) {
  const PathEnd end = [&] {
    try {
      return ResolvePathEnd(host_dir);
    } catch (TrappedError& trap) {
      trap.Path = for_path;
      throw;
    }
  }();
  if (end.Exists) return;
  if (mkdirat(end.Dir.Get(), end.Name.c_str(), 0755) != 0) {
    if (errno != EEXIST) Fail(errno, for_path);
    return;
  }
  if (const int error = GiveToDirectoryOwner(end.Dir.Get(), end.Name); error != 0) {
    unlinkat(end.Dir.Get(), end.Name.c_str(), AT_REMOVEDIR);
    Fail(error, for_path);
  }
}

// The temporary file of a replacement, in the directory of the file it replaces.
struct Temporary {
  OwnedFd Fd;
  std::string Name;
};

// False, with errno, when none could be made there.
bool CreateTemporary(const OwnedFd& dir, Temporary& temp) {
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[6] = {};
    if (getrandom(random, sizeof random, GRND_NONBLOCK) != sizeof random) {
      for (size_t i = 0; i < sizeof random; ++i)
        random[i] = static_cast<unsigned char>((getpid() >> (i * 3)) + attempt * 7 + i);
    }
    // A short fixed name, so that any name the target may have still leaves room.
    temp.Name = ".melodarc-";
    for (unsigned char r : random) temp.Name += kLetters[r % (sizeof kLetters - 1)];
    const int fd = openat(dir.Get(), temp.Name.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      temp.Fd.Reset(fd);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  errno = EEXIST;
  return false;
}

// The old file's owner and group given to the new one; false (errno set) when this user
// may not give them.
bool KeepOwner(const Temporary& temp, const struct stat& old, const std::string& host_path) {
  struct stat now {};
  if (fstat(temp.Fd.Get(), &now) != 0) Fail(errno, host_path);
  if (now.st_uid == old.st_uid && now.st_gid == old.st_gid) return true;
  return fchown(temp.Fd.Get(), old.st_uid, old.st_gid) == 0;
}

// The content, owner, group and mode on the temporary file, flushed and closed: the old
// file's owner, or for a new file the directory's where root makes it. False when the
// old owner could not be kept; other failures throw.
bool FillTemporary(Temporary& temp, const OwnedFd& dir, std::string_view bytes,
                   const struct stat* old, const std::string& host_path) {
  if (!WriteAll(temp.Fd.Get(), bytes)) Fail(errno, host_path);
  if (old != nullptr && !KeepOwner(temp, *old, host_path)) return false;
  if (old == nullptr)
    if (const int error = GiveToDirectoryOwner(dir.Get(), temp.Fd.Get()); error != 0)
      Fail(error, host_path);
  const mode_t mode = old != nullptr ? old->st_mode & 07777 : 0644 & ~CurrentUmask();
  if (fchmod(temp.Fd.Get(), mode) != 0) Fail(errno, host_path);
  if (fsync(temp.Fd.Get()) != 0) Fail(errno, host_path);
  CloseOrFail(temp.Fd, host_path);
  return true;
}

// A line that went out only in part is cut off again, when nothing was added after it.
void TakeBack(int fd, size_t written) {
  if (written == 0) return;
  const off_t end = lseek(fd, 0, SEEK_CUR);
  struct stat st {};
  if (end < static_cast<off_t>(written) || fstat(fd, &st) != 0 || st.st_size != end) return;
  if (ftruncate(fd, end - static_cast<off_t>(written)) != 0) {
    // As in CutBack: the write's own failure is what is reported.
  }
}

// What a log of size bytes needs before a new line so that the line starts on its own:
// nothing after a line end (or when it cannot be read), the LF of a CR LF cut after its
// CR, else CR LF.
std::string_view LineEndWanted(int fd, uint64_t size) {
  char last = '\n';
  if (size == 0 || pread(fd, &last, 1, static_cast<off_t>(size - 1)) != 1) return "";
  if (last == '\n') return "";
  return last == '\r' ? "\n" : "\r\n";
}

// Blocks reserved past the end and not used are given back, unless the file has grown.
void ReleaseReserve(int fd, off_t size) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_size != size) return;
  if (ftruncate(fd, size) != 0) {
    // Only room is lost; the refusal that led here is what is reported.
  }
}

}  // namespace

void WriteAtReserved(int fd, uint64_t offset, std::string_view bytes,
                     const std::string& host_path) {
  const off_t start = CheckedFileOffset(offset, bytes.size());
  if (bytes.empty()) return;
  const uint64_t old_size = SizeOf(fd, host_path);
  if (const int error = Reserve(fd, start, bytes.size(), old_size); error != 0) {
    CutBack(fd, old_size);
    Fail(error, host_path);
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        pwrite(fd, bytes.data() + done, bytes.size() - done, start + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      CutBack(fd, old_size);
      Fail(error, host_path);
    }
    done += static_cast<size_t>(n);
  }
}

void RewriteInPlace(const std::string& host_path, std::string_view bytes) {
  RewriteAtEnd(ResolvePathEnd(host_path), bytes, host_path);
}

void ReplaceWhole(const std::string& host_path, std::string_view bytes, Replacement how) {
  if (how.MakeDirectory) MakeDirectoryIfMissing(ParentDirectory(host_path), host_path);
  const PathEnd end = ResolvePathEnd(host_path);
  const struct stat& old = end.Facts;
  const bool had = end.Exists;
  if (had && !S_ISREG(old.st_mode)) Fail(S_ISDIR(old.st_mode) ? EISDIR : ENXIO, host_path);
  const bool may_rewrite = had && how.InPlaceWhenNotReplaceable;

  Temporary temp;
  if (!CreateTemporary(end.Dir, temp)) {
    if (may_rewrite && (errno == EACCES || errno == EPERM))
      return RewriteAtEnd(end, bytes, host_path);
    Fail(errno, host_path);
  }
  bool owner_kept = false;
  try {
    owner_kept = FillTemporary(temp, end.Dir, bytes, had ? &old : nullptr, host_path);
    if (owner_kept &&
        renameat(end.Dir.Get(), temp.Name.c_str(), end.Dir.Get(), end.Name.c_str()) != 0)
      Fail(errno, host_path);
  } catch (...) {
    unlinkat(end.Dir.Get(), temp.Name.c_str(), 0);
    throw;
  }
  if (!owner_kept) {
    unlinkat(end.Dir.Get(), temp.Name.c_str(), 0);
    if (may_rewrite) return RewriteAtEnd(end, bytes, host_path);
    Fail(EPERM, host_path);
  }
  // The rename itself survives a crash once the directory is flushed too.
  const OwnedFd dir(openat(end.Dir.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.IsOpen()) fsync(dir.Get());
}

void AppendLine(const std::string& host_path, std::string_view line_with_end) {
  const PathEnd end = ResolvePathEnd(host_path);
  OwnedFd fd;
  try {
    fd = OpenOrCreate(end, O_RDWR | O_APPEND, host_path);
  } catch (const TrappedError&) {
    // A log this user may write but not read; the second open reports any other failure.
    fd = OpenOrCreate(end, O_WRONLY | O_APPEND, host_path);
  }
  const uint64_t size = SizeOf(fd.Get(), host_path);
  std::string out(LineEndWanted(fd.Get(), size));
  out += line_with_end;
  // The room first, the size left as it is: a full disk refuses before a byte goes out.
  const off_t at = static_cast<off_t>(size);
  if (fallocate(fd.Get(), FALLOC_FL_KEEP_SIZE, at, static_cast<off_t>(out.size())) != 0 &&
      errno != EOPNOTSUPP) {
    const int error = errno;
    ReleaseReserve(fd.Get(), at);
    Fail(error, host_path);
  }
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = write(fd.Get(), out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      TakeBack(fd.Get(), done);
      Fail(error, host_path);
    }
    done += static_cast<size_t>(n);
  }
  CloseOrFail(fd, host_path);
}

void WriteAt(const std::string& host_path, uint64_t offset, std::string_view bytes, bool create) {
  CheckedFileOffset(offset, bytes.size());
  OwnedFd fd = OpenFile(host_path, O_WRONLY | (create ? O_CREAT : 0));
  WriteAtReserved(fd.Get(), offset, bytes, host_path);
  CloseOrFail(fd, host_path);
}

}  // namespace platform
