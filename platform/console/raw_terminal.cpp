/*
 * Derives raw settings from a copy of the saved ones, so the caller's original stays intact for
 * restoring the terminal.
 */
#include "platform/console/raw_terminal.h"

namespace platform {

termios RawTerminalMode(termios t, cc_t min_bytes) {
  // CR and LF arrive untranslated, so the reader can tell them apart.
  t.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = min_bytes;
  t.c_cc[VTIME] = 0;
  return t;
}

}  // namespace platform
