// The raw mode the door puts a caller's terminal into, and setting a mode safely.
#pragma once
#include <termios.h>

#include "link/link.h"

namespace callerlink {

// saved with input and output processing, echo and signals off, VMIN 1 (so a read
// that returns 0 means end of file). The speed, character size and parity stay as
// the BBS left them unless args ask otherwise; a serial port also gets the flow
// control asked for.
termios MakeRawMode(const termios& saved, const OpenArgs& args, bool serial);

// tcsetattr with SIGTTOU held back, so a door in a background process group of the
// terminal is not stopped by its own mode change.
bool ApplyMode(int fd, const termios& mode);

}  // namespace callerlink
