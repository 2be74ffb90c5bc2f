// The door's file of callers, melodarc.callers in the door's directory, shared by every
// node: what the door remembers of each caller from one call to the next. A line a
// caller, keyed as the score file keys callers (CallerKey of CallerForFiles), its
// fields named, so that new ones can be added without a new format:
//
//   # melodarc.callers 1
//   heard=no caller=Jane Caller
//
// Each field is name=value (a value without blanks), separated by one blank; caller= is
// the last and takes the rest of the line. Fields the door does not know are kept as
// they are, and so is a line that is no caller's. Every look and change holds the lock
// of melodarc.callers.lock (platform::LockFile) and every change replaces the file whole.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace scores {

constexpr const char* kCallersFileName = "melodarc.callers";
constexpr const char* kCallersLockName = "melodarc.callers.lock";
constexpr const char* kCallersVersionLine = "# melodarc.callers 1";

struct CallerLine {
  std::vector<std::pair<std::string, std::string>> Fields;  // in their order, caller= left out
  std::string Caller;
};
// A line's fields, or nullopt for a comment, an empty line or a line without caller=.
std::optional<CallerLine> ReadCallerLine(std::string_view line);
std::string CallerLineText(const CallerLine& line);

// The value of field on caller's line of the file's bytes.
std::optional<std::string> CallerField(std::string_view bytes, std::string_view caller,
                                       std::string_view field);
// The file's bytes (CR LF ended, the version line first) with field set to value on
// caller's line, the line added at the end when the caller has none; every other line
// stays as it was. value must hold no blank.
std::string WithCallerField(std::string_view bytes, std::string_view caller, std::string_view field,
                            std::string_view value);

// The same on the file in dir. Throw TrappedError: 70 when the lock is not had within
// its wait, the errno's number when a file cannot be read or written.
std::optional<std::string> ReadCallerField(const std::string& dir, std::string_view caller,
                                           std::string_view field);
void SaveCallerField(const std::string& dir, std::string_view caller, std::string_view field,
                     std::string_view value);

}  // namespace scores
