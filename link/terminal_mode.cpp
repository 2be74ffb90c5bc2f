/*
 * Turns a saved termios into a raw one and installs a mode on a descriptor. MakeRawMode edits a
 * copy and touches no device, so the saved mode stays intact for a later restore. Nothing changes
 * on the terminal until ApplyMode hands a mode to tcsetattr.
 */
#include "link/terminal_mode.h"

#include <signal.h>
#include <termios.h>

namespace callerlink {

namespace {

// B0 doubles as "no match": MakeRawMode then keeps the saved speed, since setting B0 would ask for
// a hang-up.
speed_t SpeedOf(int32_t rate) {
  switch (rate) {
    case 300:
      return B300;
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    default:
      return B0;
  }
}

}  // namespace

termios MakeRawMode(const termios& saved, const OpenArgs& args, bool serial) {
  termios raw = saved;
  raw.c_iflag &=
      ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | IUCLC);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ECHOE | ECHOK | ICANON | ISIG | IEXTEN);
  raw.c_cflag |= CREAD;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // CS7 and CS8 are values of one field, so CSIZE is cleared before either is set.
  if (args.DataBits == 7 || args.DataBits == 8) {
    raw.c_cflag &= ~CSIZE;
    raw.c_cflag |= args.DataBits == 7 ? CS7 : CS8;
  }
  if (serial) {
    // 3 selects both kinds; this must follow the clearing of IXON and IXOFF above.
    const bool xon = args.FlowControl == 1 || args.FlowControl == 3;
    const bool rts = args.FlowControl == 2 || args.FlowControl == 3;
    if (xon) raw.c_iflag |= IXON | IXOFF;
    if (rts) {
      raw.c_cflag |= CRTSCTS;
    } else {
      raw.c_cflag &= ~CRTSCTS;
    }
  }
  if (speed_t speed = SpeedOf(args.Rate); speed != B0) {
    cfsetispeed(&raw, speed);
    cfsetospeed(&raw, speed);
  }
  return raw;
}

bool ApplyMode(int fd, const termios& mode) {
  sigset_t ttou, before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &ttou, &before);
  const bool ok = tcsetattr(fd, TCSANOW, &mode) == 0;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return ok;
}

}  // namespace callerlink
