// A headless DoorContext for unit tests: manual clock, no sysop terminal, no link,
// the caller of a DOOR.SYS-style remote call unless a test says otherwise.
#pragma once
#include "context/door_context.h"
#include "tests/support/temp_dir.h"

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

}  // namespace testing_support
