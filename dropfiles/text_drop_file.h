// Shared pieces of the drop-file readers and writers: the lines of a text drop file,
// BASIC-style text cuts that never read out of bounds, times and dates as the formats
// write them, port and carried-number texts, and the file I/O of the thin shells.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/caller_record.h"
#include "context/carried.h"
#include "dropfiles/drop_file_io.h"
#include "platform/clock.h"
#include "platform/environment.h"

namespace dropfiles {

// What a pure parser needs from outside the file: the time the door reads it.
struct ParseContext {
  platform::LocalTime Now;
};

// A drop file longer than this is read only this far (no format needs more).
constexpr size_t kMaxDropFileBytes = 16u << 20;

// Lines as the readers see them: at most max_lines, each trimmed of blanks or not.
// Lines that the file does not have are left out (LineAt gives them as empty).
std::vector<std::string> TakeLines(std::string_view bytes, size_t max_lines, bool trim);
// Line n, counted from 1; the empty text for a line the file did not have.
const std::string& LineAt(const std::vector<std::string>& lines, size_t n);
// Every line followed by CR LF; a CR or LF inside a value never splits a line.
std::string JoinCrLf(const std::vector<std::string>& lines);

// LEFT$, RIGHT$ and MID$ (start counted from 1) that clip instead of failing.
std::string Left(std::string_view text, size_t n);
std::string Right(std::string_view text, size_t n);
std::string Mid(std::string_view text, size_t start, size_t n = std::string::npos);
bool HasBlank(std::string_view text);
std::string BeforeFirstBlank(std::string_view text);
// The text written into a fixed field: its first width bytes, filled with blanks.
std::string FitField(std::string_view text, size_t width);

// A logon time text as a minute of the day: "09:45", "9:45", "4:59 pm", "16:59:03".
// Text that names no time of day gives fallback.
int16_t LogonMinuteFrom(std::string_view text, int16_t fallback);
// LogonTimeText and LogonMinute set to the time the door reads the file.
void LogonAtNow(CallerRecord& caller, const ParseContext& context);

// The serial port a port text names: "COM2", "COM2:" and a bare "2" all give 2.
int16_t PortNumberOf(std::string_view port_text);

// A carried number exactly as the BBS wrote it when it is a whole number (64-bit, no
// rounding through a double), otherwise the door's number reading.
int64_t CarriedNumber(std::string_view text);
std::string CarriedNumberText(std::string_view text);
std::string Number(int64_t value);  // plain decimal digits
std::string YesNo(bool on);         // "Y" / "N"

// The thin I/O shells. Every configured path goes through platform::HostPath.
// The file's lines after CheckDropFile; none when it does not open for reading
// (error_line stamped on any file failure).
std::optional<std::vector<std::string>> ReadTextDropFile(const DropFileIo& io,
                                                         const std::string& dos_path,
                                                         int16_t error_line, size_t max_lines,
                                                         bool trim);
// The whole file rewritten in place with the formatted bytes, in one write.
void WriteTextDropFile(const DropFileIo& io, const std::string& dos_path, std::string_view bytes,
                       int16_t error_line);

}  // namespace dropfiles
