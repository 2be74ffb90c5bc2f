// Door-wide state owned by the screen output: the tracked cursor and the status bar.
#pragma once
#include <cstdint>

namespace screen {

struct CursorState {
  int16_t CursorRow = 1;  // 1..23
  int16_t CursorCol = 1;  // 1..80
};

struct StatusState {
  int16_t HelpBarShown = 0;  // 1 while rows 24-25 show the hot-key help
};

}  // namespace screen
