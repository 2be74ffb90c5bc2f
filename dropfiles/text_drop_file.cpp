/*
 * Holds the text handling that the drop-file parsers and formatters share, and the two functions
 * that touch the disk. A read checks the file, fetches a bounded number of bytes and cuts them
 * into lines, which parsers then pick by number through LineAt. A write takes text that is already
 * formatted, normally by JoinCrLf, and replaces the file's content.
 */
#include "dropfiles/text_drop_file.h"

#include <algorithm>
#include <charconv>

#include "dropfiles/drop_file_io.h"
#include "platform/exits.h"
#include "platform/files/files.h"
#include "platform/numbers.h"

namespace dropfiles {

namespace {

// LineAt returns a reference, so the empty line it hands out must outlive the call.
const std::string kNoLine;

using platform::IsDigit;

// Digits at text[i...], at most max_digits of them; -1 when there are none.
int TakeDigits(std::string_view text, size_t& i, size_t max_digits) {
  // i moves past the digits taken, so the caller goes on at the separator; with no digit it stays
  // put.
  const size_t start = i;
  while (i < text.size() && i - start < max_digits && IsDigit(text[i])) ++i;
  if (i == start) return -1;
  int value = 0;
  std::from_chars(text.data() + start, text.data() + i, value);
  return value;
}

}  // namespace

std::vector<std::string> TakeLines(std::string_view bytes, size_t max_lines, bool trim) {
  std::vector<std::string> all = platform::SplitLines(bytes);
  // Only ever shortens: growing the list here would make missing lines look present in LinesRead.
  if (all.size() > max_lines) all.resize(max_lines);
  if (trim)
    for (std::string& line : all) line = platform::Trim(line);
  return all;
}

const std::string& LineAt(const std::vector<std::string>& lines, size_t n) {
  // The test for 0 comes first because n - 1 would wrap around to a huge index.
  if (n == 0 || n > lines.size()) return kNoLine;
  return lines[n - 1];
}

std::string JoinCrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    for (char c : line)
      if (c != '\r' && c != '\n') out += c;
    out += "\r\n";
  }
  return out;
}

std::string Left(std::string_view text, size_t n) {
  return std::string(text.substr(0, std::min(n, text.size())));
}

std::string Right(std::string_view text, size_t n) {
  // Returning early keeps size() - n from wrapping below zero.
  if (n >= text.size()) return std::string(text);
  return std::string(text.substr(text.size() - n));
}

std::string Mid(std::string_view text, size_t start, size_t n) {
  if (start == 0) start = 1;
  // start may equal the size, which still names the last character; one past that gives the empty
  // text.
  if (start > text.size()) return {};
  return std::string(text.substr(start - 1, n));
}

bool HasBlank(std::string_view text) { return text.find(' ') != std::string_view::npos; }

std::string BeforeFirstBlank(std::string_view text) {
  // With no blank, find gives npos and substr then returns the whole text.
  return std::string(text.substr(0, text.find(' ')));
}

std::string FitField(std::string_view text, size_t width) {
  std::string field = Left(text, width);
  field.resize(width, ' ');
  return field;
}

int16_t LogonMinuteFrom(std::string_view text, int16_t fallback) {
  std::string t = platform::Trim(text);
  // Four bare digits get a colon so that the steps below see one form: "0945" becomes "09:45".
  if (t.size() == 4 && std::all_of(t.begin(), t.end(), IsDigit))
    t = t.substr(0, 2) + ':' + t.substr(2);  // "0945"
  size_t i = 0;
  int hours = TakeDigits(t, i, 2);
  // The hour must be followed by ':' or '.', so "9.45" is accepted and a lone "9" gives fallback.
  if (hours < 0 || i >= t.size() || (t[i] != ':' && t[i] != '.')) return fallback;
  ++i;
  const int minutes = TakeDigits(t, i, 2);
  if (minutes < 0 || minutes > 59) return fallback;
  if (i < t.size() && t[i] == ':') {  // seconds
    ++i;
    // Called only to move i past the seconds; their value is dropped, as the result counts whole
    // minutes.
    TakeDigits(t, i, 2);
  }
  while (i < t.size() && t[i] == ' ') ++i;
  const std::string suffix = platform::UpperCase(t.substr(i));
  if (suffix == "PM" || suffix == "P" || suffix == "P.M.") {
    if (hours < 1 || hours > 12) return fallback;
    // 12 pm is already hour 12, so only 1 to 11 move: "4:59 pm" becomes 16 * 60 + 59 = 1019.
    if (hours != 12) hours += 12;
  } else if (suffix == "AM" || suffix == "A" || suffix == "A.M.") {
    if (hours < 1 || hours > 12) return fallback;
    // 12 am is the first hour of the day: "12:05 am" gives minute 5.
    if (hours == 12) hours = 0;
  } else if (!suffix.empty()) {
    return fallback;
  }
  // Checked after the suffix, so this catches 24-hour texts such as "24:00".
  if (hours > 23) return fallback;
  return static_cast<int16_t>(hours * 60 + minutes);
}

void LogonAtNow(CallerRecord& caller, const ParseContext& context) {
  caller.LogonTimeText = platform::TimeOfDayText(context.Now);
  caller.LogonMinute = platform::MinuteOfDay(context.Now);
}

int16_t PortNumberOf(std::string_view port_text) {
  const std::string t = platform::TrimLeft(port_text);
  // One BBS writes the bare number ("1"); everyone else "COM1" or "COM1:".
  if (!t.empty() && IsDigit(t[0])) return platform::ReadInt16(t);
  // Skips the three letters of the prefix: "COM2:" leaves "2:" to be read as a number.
  return platform::ReadInt16(Mid(t, 4));
}

int64_t CarriedNumber(std::string_view text) {
  const std::string t = platform::Trim(text);
  int64_t value = 0;
  const char* first = t.data();
  const char* last = t.data() + t.size();
  // from_chars does not accept a leading plus sign.
  if (first != last && *first == '+') ++first;
  auto [end, error] = std::from_chars(first, last, value);
  // The whole text must be used up; "12.5", "12abc" or a number too big for 64 bits falls through
  // to ReadInt64.
  if (error == std::errc() && end == last && first != last) return value;
  return platform::ReadInt64(t);
}

std::string CarriedNumberText(std::string_view text) { return Number(CarriedNumber(text)); }

std::string Number(int64_t value) { return platform::PlainNumber(value); }

std::string YesNo(bool on) { return on ? "Y" : "N"; }

std::optional<std::vector<std::string>> ReadTextDropFile(const DropFileIo& io,
                                                         const std::string& dos_path,
                                                         int16_t error_line, size_t max_lines,
                                                         bool trim) {
  // No value means the check failed, which differs from a file that opened and held no lines.
  if (CheckDropFile(io, dos_path, error_line).Failure != DropFileFailure::None) return {};
  return platform::AtErrorLine(error_line, [&] {
    const std::string host = platform::HostPath(io.Paths, dos_path, io.Env);
    size_t got = 0;
    const uint64_t size = platform::FileSize(host);
    // Limited while still 64 bits wide, so the narrowing to size_t cannot cut a large size down to
    // a wrong small one.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(size, kMaxDropFileBytes));
    // Read even when empty: a FIFO or a device has no size and is refused there (75).
    std::string bytes = platform::ReadAt(host, 0, want, &got);
    // Keeps only the bytes really read, as the file may have become shorter since its size was
    // taken.
    bytes.resize(std::min(got, bytes.size()));
    return TakeLines(bytes, max_lines, trim);
  });
}

void WriteTextDropFile(const DropFileIo& io, const std::string& dos_path, std::string_view bytes,
                       int16_t error_line) {
  platform::AtErrorLine(error_line, [&] {
    platform::RewriteInPlace(platform::HostPath(io.Paths, dos_path, io.Env), bytes);
  });
}

}  // namespace dropfiles
