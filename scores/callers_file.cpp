/*
 * Looks up and changes one field on a caller's line of a shared text file. The text functions work
 * on bytes in memory: Lines splits them, ReadCallerLine parses a line, SameCaller matches it by
 * key and CallerLineText writes it back. ReadCallerField and SaveCallerField put the file around
 * them, taking the lock before the read. A save holds it until the new file is in place, so a
 * change by another node cannot fall between its read and its write.
 */
#include "scores/callers_file.h"

#include "platform/clock.h"
#include "platform/exits.h"
#include "platform/files/file_lock.h"
#include "platform/files/files.h"
#include "scores/score_record.h"

namespace scores {

namespace {

constexpr std::string_view kCallerField = "caller=";
constexpr int16_t kTooLarge = 7;  // "Out of Memory"
constexpr uint64_t kLargestCallersFile = uint64_t{48} << 20;

std::string InDir(const std::string& dir, const char* name) {
  return (dir.empty() || dir == ".") ? std::string(name) : dir + "/" + name;
}

// The views point into bytes, which must outlive them. "a\r\n\r\nb" gives "a", "" and "b"; a final
// line end adds no empty line after it.
std::vector<std::string_view> Lines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  for (size_t start = 0; start < bytes.size();) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool SameCaller(const CallerLine& line, std::string_view caller) {
  return CallerKey(line.Caller) == CallerKey(CallerForFiles(caller));
}

// The caller must hold the lock. The size is checked before the read, so an outgrown file is not
// taken into memory; a missing file reads as empty.
std::string ReadLocked(const std::string& dir) {
  const std::string path = InDir(dir, kCallersFileName);
  if (platform::FileSize(path) > kLargestCallersFile) platform::ErrorTrap(kTooLarge);
  if (!platform::FileExists(path)) return {};
  return platform::ReadWholeFile(path);
}

platform::OwnedFd LockCallers(const std::string& dir) {
  platform::Clock clock;
  return platform::LockFile(clock, InDir(dir, kCallersLockName));
}

}  // namespace

std::optional<CallerLine> ReadCallerLine(std::string_view line) {
  if (line.empty() || line[0] == '#') return std::nullopt;
  CallerLine out;
  size_t at = 0;
  while (at < line.size()) {
    // Tested before the split at a blank, because a name may hold blanks: in "heard=no caller=Jane
    // Caller" the first field ends at 8, at becomes 9, and the rest is the name.
    if (line.substr(at, kCallerField.size()) == kCallerField) {
      out.Caller = std::string(line.substr(at + kCallerField.size()));
      if (out.Caller.empty() || CallerForFiles(out.Caller) != out.Caller) return std::nullopt;
      return out;
    }
    const size_t end = std::min(line.find(' ', at), line.size());
    const std::string_view field = line.substr(at, end - at);
    const size_t equals = field.find('=');
    // One bad word refuses the whole line, and so do two blanks in a row, since the field between
    // them is empty.
    if (equals == std::string_view::npos || equals == 0) return std::nullopt;
    out.Fields.emplace_back(field.substr(0, equals), field.substr(equals + 1));
    at = end + 1;
  }
  return std::nullopt;  // no caller= on the line
}

std::string CallerLineText(const CallerLine& line) {
  std::string text;
  for (const auto& [name, value] : line.Fields) text += name + "=" + value + " ";
  return text + std::string(kCallerField) + CallerForFiles(line.Caller);
}

std::optional<std::string> CallerField(std::string_view bytes, std::string_view caller,
                                       std::string_view field) {
  for (std::string_view text : Lines(bytes)) {
    const auto line = ReadCallerLine(text);
    if (!line || !SameCaller(*line, caller)) continue;
    for (const auto& [name, value] : line->Fields)
      if (name == field) return value;
    // The first line of the caller decides, even when it lacks the field; WithCallerField changes
    // that same line.
    return std::nullopt;
  }
  return std::nullopt;
}

std::string WithCallerField(std::string_view bytes, std::string_view caller, std::string_view field,
                            std::string_view value) {
  std::vector<std::string> lines;
  for (std::string_view text : Lines(bytes)) lines.emplace_back(text);
  // Tests the start of the line without its number, so a header with another number is kept and
  // gets no second one above it.
  if (lines.empty() || lines.front().rfind("# melodarc.callers ", 0) != 0)
    lines.insert(lines.begin(), kCallersVersionLine);
  bool found = false;
  for (std::string& text : lines) {
    auto line = ReadCallerLine(text);
    if (found || !line || !SameCaller(*line, caller)) continue;
    found = true;
    bool set = false;
    for (auto& [name, old] : line->Fields)
      if (name == field) old = std::string(value), set = true;
    if (!set) line->Fields.emplace_back(field, value);
    line->Caller = CallerForFiles(caller);
    text = CallerLineText(*line);
  }
  if (!found)
    lines.push_back(
        CallerLineText({{{std::string(field), std::string(value)}}, std::string(caller)}));
  std::string out;
  // Lines has taken off any CR, so none is doubled here, and lines that ended in a bare LF now end
  // in CR LF.
  for (const std::string& text : lines) out += text + "\r\n";
  return out;
}

std::optional<std::string> ReadCallerField(const std::string& dir, std::string_view caller,
                                           std::string_view field) {
  const platform::OwnedFd lock = LockCallers(dir);
  return CallerField(ReadLocked(dir), caller, field);
}

void SaveCallerField(const std::string& dir, std::string_view caller, std::string_view field,
                     std::string_view value) {
  const platform::OwnedFd lock = LockCallers(dir);
  const std::string bytes = WithCallerField(ReadLocked(dir), caller, field, value);
  platform::ReplaceWhole(InDir(dir, kCallersFileName), bytes);
}

}  // namespace scores
