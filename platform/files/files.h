// DOS files on Linux: text and record files (the paths are in path_lookup.h),
// whole-file replacement, and the error numbers the door logs (the writers are in
// files_write.cpp). Failures throw
// platform::TrappedError with the error number (line 0; the caller stamps its line).
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"
#include "platform/files/path_lookup.h"

namespace platform {

// The directory part of a path: "." for a bare name, "/" for a name in the root.
std::string ParentDirectory(const std::string& host_path);

// Nonzero when the file opens for reading; 0 for anything else, never a failure. A FIFO
// or a device the door may read counts (and is not opened), and so does a file behind a
// symbolic link the door does not follow: their read is refused, and says why.
int16_t FileExists(const std::string& host_path);

// The door's error number for an errno (ENOENT 53, or 76 when a directory of the path
// is missing; ENOTDIR 76, EACCES/EPERM 70, ENOSPC/EDQUOT 61, EIO 57, EEXIST 58,
// ENAMETOOLONG 64, EBADF 52, EISDIR 75, any other 75).
int16_t ErrorNumberFromErrno(int err, const std::string& host_path = {});

// Text lines: CR LF, LF or a lone CR end a line; a final line without an end counts.
std::vector<std::string> SplitLines(std::string_view bytes);
// The most one read takes into memory: far beyond any drop file, song file or display
// file, and small enough that a hostile file cannot exhaust memory.
constexpr size_t kMostBytesRead = size_t{64} << 20;

// Readers take regular files only: a FIFO or a device is error 75 (platform/files/open_file.h).
// A file larger than kMostBytesRead is error 7 "Out of Memory", never read in part.
std::string ReadWholeFile(const std::string& host_path);  // throws TrappedError
std::vector<std::string> ReadTextLines(const std::string& host_path);

// A text file read line by line and left open (the configuration file).
struct TextFile {
  std::vector<std::string> Lines;
  size_t Next = 0;
  bool Open = false;
};
void OpenTextFile(TextFile& file, const std::string& host_path);  // throws TrappedError
bool HasNextLine(const TextFile& file);
// Past the end: TrappedError 62 "Input Past End"; a file not open: 52.
std::string ReadLine(TextFile& file);
void CloseTextFile(TextFile& file);

// Every reader and writer opens only regular files and follows only the symbolic links
// that platform/files/open_file.h allows: a FIFO, a device or another link is a failure.

// Text drop files are rewritten in place (the BBS may hold them open): the room for the
// new content is reserved first (posix_fallocate), so that a full disk fails before a
// byte of the old content is touched; then one write, then the file is cut to length.
void RewriteInPlace(const std::string& host_path, std::string_view bytes);

// Replaced whole: a temporary file in the same directory, flushed, renamed over. The
// file keeps its owner, group and mode (a new one: 0644 under the umask); a replacement
// that could not keep them is a failure (70) and the old file stays. Through a symbolic
// link the link's target is replaced.
struct Replacement {
  // A missing directory of the file is made (mode 0755 under the umask) when the
  // directory above it exists.
  bool MakeDirectory = false;
  // A directory the door may not write, or an owner it cannot give a new file: the file
  // is rewritten in place instead, when it exists (RewriteInPlace).
  bool InPlaceWhenNotReplaceable = false;
};
void ReplaceWhole(const std::string& host_path, std::string_view bytes, Replacement how = {});

// One line added at the end of a log shared by several nodes: opened with O_APPEND and
// written in one write, so lines never interleave. Its room is reserved first; a line
// that still goes out only in part is cut off again, so the file keeps only whole
// lines; and a file that does not end in a line end gets CR LF before the line.
void AppendLine(const std::string& host_path, std::string_view line_with_end);

// Record files: reads past the end are filled with zero bytes; writes never truncate.
// ReadAt of a missing file fails (53); an offset or size beyond reason is error 63.
uint64_t FileSize(const std::string& host_path);  // 0 when missing
// offset as a file offset, when offset + size fits one; else error 63.
off_t CheckedFileOffset(uint64_t offset, size_t size);
std::string ReadAt(const std::string& host_path, uint64_t offset, size_t size,
                   size_t* got = nullptr);
void WriteAt(const std::string& host_path, uint64_t offset, std::string_view bytes,
             bool create = true);
// The write of WriteAt on a file already open for writing (the song file): the room is
// reserved first, and when the room or the write fails, a file the write made longer is
// cut back to its old length, so no fragment is left past the old end. Bytes written
// over the old content cannot be taken back. host_path names the file in errors.
void WriteAtReserved(int fd, uint64_t offset, std::string_view bytes, const std::string& host_path);

}  // namespace platform
