/*
 * Reads text and record files and turns failed system calls into the door's error numbers. Reads
 * open the file through OpenForReading, loop over short or interrupted reads, and leave by
 * FileErrorTrap with the path when one fails. Text goes from ReadWholeFile through SplitLines into
 * a TextFile, which holds lines in memory and no descriptor, so later changes to the file are not
 * seen until it is opened again. OpenTextFile must come before ReadLine, and HasNextLine tells
 * whether ReadLine would trap.
 */
#include "platform/files/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/descriptor.h"
#include "platform/error_numbers.h"
#include "platform/exits.h"
#include "platform/files/open_file.h"

namespace platform {

namespace {

// Call it straight after the failed call, while errno is still that call's.
[[noreturn]] void ThrowErrno(const std::string& host_path) {
  FileErrorTrap(ErrorNumberFromErrno(errno, host_path), host_path);
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string ParentDirectory(const std::string& host_path) {
  const size_t slash = host_path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return host_path.substr(0, slash);
}

off_t CheckedFileOffset(uint64_t offset, size_t size) {
  constexpr uint64_t kMaxOffset = static_cast<uint64_t>(LLONG_MAX);
  // Subtracting keeps the check from wrapping, as offset + size could. With offset at kMaxOffset,
  // size 0 passes and size 1 traps.
  if (offset > kMaxOffset || size > kMaxOffset - offset) ErrorTrap(kBadRecordNumber);
  return static_cast<off_t>(offset);
}

int16_t FileExists(const std::string& host_path) {
  if (host_path.empty()) return 0;
  PathEnd end;
  try {
    end = ResolvePathEnd(host_path);
  } catch (const TrappedError& error) {
    // A link the door will not follow: the file is there, and its read says why not.
    return error.Link.empty() ? 0 : -1;
  }
  if (!end.Exists || S_ISDIR(end.Facts.st_mode)) return 0;
  // A FIFO or a device is there, but never opened: its read is refused (75) instead.
  if (!S_ISREG(end.Facts.st_mode))
    return faccessat(end.Dir.Get(), end.Name.c_str(), R_OK, AT_EACCESS) == 0 ? -1 : 0;
  // The entry may have changed since the lookup: O_NOFOLLOW refuses a link put there, and
  // O_NONBLOCK keeps a FIFO from blocking the open.
  const OwnedFd fd(openat(end.Dir.Get(), end.Name.c_str(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  return fd.IsOpen() ? -1 : 0;
}

int16_t ErrorNumberFromErrno(int err, const std::string& host_path) {
  switch (err) {
    case ENOENT:
      // ENOENT is the same for a missing file and a missing directory, so the parent is looked up
      // to tell 53 from 76. Without a path it is 53.
      if (!host_path.empty() && !IsDirectory(ParentDirectory(host_path))) return kPathNotFound;
      return kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EACCES:
    case EPERM:
      return kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
      return kDiskFull;
    case EIO:
      return kDeviceIoError;
    case EEXIST:
      return kFileAlreadyExists;
    case ENAMETOOLONG:
      return kBadFileName;
    case EBADF:
      return kBadFileNumber;
    case EISDIR:
      return kAccessError;
    default:
      return kAccessError;
  }
}

std::vector<std::string> SplitLines(std::string_view bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    lines.emplace_back(bytes.substr(start, i - start));
    // The LF of a CR LF is skipped here, or it would end a second, empty line: "a\r\nb" gives "a"
    // and "b".
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // "a\n" gives one line, "a\n\n" two, and empty input none.
  if (start < bytes.size()) lines.emplace_back(bytes.substr(start));
  return lines;
}

std::string ReadWholeFile(const std::string& host_path) {
  const OwnedFd fd = OpenForReading(host_path);
  struct stat st {};
  // Room for the file as fstat gives it and a byte more, so one read usually finds its
  // end; a file that grows meanwhile gets more room. One byte past the limit tells a file
  // over it, which is refused whole: no caller ever gets part of a file as all of it.
  size_t room = 4096;
  if (fstat(fd.Get(), &st) == 0 && st.st_size > 0) {
    if (static_cast<uint64_t>(st.st_size) > kMostBytesRead) FileErrorTrap(kOutOfMemory, host_path);
    room = static_cast<size_t>(st.st_size) + 1;
  }
  std::string bytes;
  size_t size = 0;
  for (;;) {
    // The buffer must grow whenever it is full, since a read of zero bytes would look like the end
    // of the file. A 10-byte file gets 11 bytes of room: one read takes 10, the next finds the
    // end.
    if (size == bytes.size()) bytes.resize(std::min(kMostBytesRead + 1, std::max(room, size * 2)));
    const ssize_t got = read(fd.Get(), bytes.data() + size, bytes.size() - size);
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(host_path);
    }
    if (got == 0) break;
    size += static_cast<size_t>(got);
    if (size > kMostBytesRead) FileErrorTrap(kOutOfMemory, host_path);
  }
  bytes.resize(size);
  return bytes;
}

std::vector<std::string> ReadTextLines(const std::string& host_path) {
  return SplitLines(ReadWholeFile(host_path));
}

void OpenTextFile(TextFile& file, const std::string& host_path) {
  // Read first: when this throws, the TextFile keeps its earlier state.
  file.Lines = ReadTextLines(host_path);
  file.Next = 0;
  file.Open = true;
}

bool HasNextLine(const TextFile& file) { return file.Open && file.Next < file.Lines.size(); }

std::string ReadLine(TextFile& file) {
  if (!file.Open) ErrorTrap(kBadFileNumber);
  if (file.Next >= file.Lines.size()) ErrorTrap(kInputPastEnd);
  return file.Lines[file.Next++];
}

void CloseTextFile(TextFile& file) {
  file.Lines.clear();
  file.Next = 0;
  file.Open = false;
}

// 0 also stands for an empty file, a directory or a device, so it does not prove the file is
// missing.
uint64_t FileSize(const std::string& host_path) {
  struct stat st {};
  if (host_path.empty() || stat(host_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<uint64_t>(st.st_size);
}

std::string ReadAt(const std::string& host_path, uint64_t offset, size_t size, size_t* got) {
  // Cleared before anything can throw, so a failed read leaves 0 here.
  if (got != nullptr) *got = 0;
  if (size > kMostBytesRead) ErrorTrap(kBadRecordNumber);
  const off_t start = CheckedFileOffset(offset, size);
  const OwnedFd fd = OpenForReading(host_path);
  std::string bytes(size, '\0');
  size_t done = 0;
  while (done < size) {
    const ssize_t n =
        pread(fd.Get(), bytes.data() + done, size - done, start + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(host_path);
    }
    if (n == 0) break;  // the end of the file: the rest stays zero
    done += static_cast<size_t>(n);
  }
  // The returned string has the full size either way; only this count shows a short read. Reading
  // 20 bytes at offset 90 of a 100-byte file gives 10 here and 10 zero bytes at the end.
  if (got != nullptr) *got = done;
  return bytes;
}

}  // namespace platform
