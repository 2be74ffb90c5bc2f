// A headless DoorContext for unit tests: manual clock, no sysop terminal, no link,
// the caller of a DOOR.SYS-style remote call unless a test says otherwise.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

#include "door/door_context.h"

namespace testing_support {

inline DoorContext HeadlessContext() {
  DoorContext d;
  d.Io.Clock = platform::ManualClock(2026, 12, 22, 10, 0, 0);
  d.Caller.LocalDisplay = -1;
  d.Caller.AnsiMode = -1;
  d.Caller.ColorMode = -1;
  d.Caller.LocalMode = 1;
  return d;
}

// A fresh temporary directory, removed when the test's object goes.
struct TempDir {
  std::filesystem::path Path;
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "melodarc-XXXXXX").string();
    Path = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
  std::string operator/(const std::string& name) const { return (Path / name).string(); }
};

}  // namespace testing_support
