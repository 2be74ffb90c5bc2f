// DOS files on Linux: path mapping, case-insensitive names, text and record files,
// whole-file replacement, and the error numbers the door logs. Failures throw
// platform::TrappedError with the error number (line 0; the caller stamps its line).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"

namespace platform {

// Backslashes become slashes; a drive "X:" becomes KARVEL_DRIVE_X when set, else goes.
std::string MapDosPath(std::string_view path, const Environment& env);
// Each part of the path matched to an existing entry regardless of letter case when no
// exact match exists; parts that match nothing stay as spelled.
std::string ResolvePath(std::string_view path);
// Both of the above: what every open of a configured or drop-file path goes through.
std::string HostPath(std::string_view path, const Environment& env);

// Nonzero when the file opens for reading; 0 for anything else, never a failure.
int16_t FileExists(const std::string& host_path);

// The door's error number for an errno (ENOENT 53, or 76 when a directory of the path
// is missing; ENOTDIR 76, EACCES/EPERM 70, ENOSPC/EDQUOT 61, EIO 57, EEXIST 58,
// ENAMETOOLONG 64, EBADF 52, EISDIR 75, any other 75).
int16_t ErrorNumberFromErrno(int err, const std::string& host_path = {});

// Text lines: CR LF, LF or a lone CR end a line; a final line without an end counts.
std::vector<std::string> SplitLines(std::string_view bytes);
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

// Text drop files are rewritten in place: truncated and written in one write.
void RewriteInPlace(const std::string& host_path, std::string_view bytes);
// Replaced whole: temporary file in the same directory, flushed, renamed over. The
// file keeps its permission bits (a new one: 0644 under the umask); through a symbolic
// link the link's target is replaced.
void ReplaceWhole(const std::string& host_path, std::string_view bytes);
// One write with O_APPEND, so lines of several nodes never interleave.
void AppendLine(const std::string& host_path, std::string_view line_with_end);

// Record files: reads past the end are filled with zero bytes; writes never truncate.
// ReadAt of a missing file fails (53); an offset or size beyond reason is error 63.
uint64_t FileSize(const std::string& host_path);  // 0 when missing
std::string ReadAt(const std::string& host_path, uint64_t offset, size_t size,
                   size_t* got = nullptr);
void WriteAt(const std::string& host_path, uint64_t offset, std::string_view bytes,
             bool create = true);

}  // namespace platform
