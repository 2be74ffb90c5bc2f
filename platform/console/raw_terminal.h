// The raw mode of a terminal that a program draws on and reads key by key: no line
// editing, echo, signal keys or output processing, 8-bit characters.
#pragma once
#include <termios.h>

namespace platform {

// saved in raw mode; reads wait for min_bytes (0: they never wait).
termios RawTerminalMode(termios saved, cc_t min_bytes);

}  // namespace platform
