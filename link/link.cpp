// Opening, closing and reading the caller's link.
#include "link/link.h"

#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>

#include "link/input_filter.h"
#include "link/link_carrier.h"
#include "link/terminal_mode.h"

namespace callerlink {

namespace {

// Like a FOSSIL's receive buffer: beyond it the bytes wait in the kernel.
constexpr size_t kReceiveLimit = 16 * 1024;
constexpr int kPurgeRounds = 16;

enum class Direction { Read, Write };

bool Usable(int fd, Direction direction) {
  if (fd < 0 || fcntl(fd, F_GETFD) < 0) return false;
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_PATH) != 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) return false;
  const int access = flags & O_ACCMODE;
  if (access == O_RDWR) return true;
  return direction == Direction::Read ? access == O_RDONLY : access == O_WRONLY;
}

int SetNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) == 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  return flags;
}

Link Fresh(const Link& old) {
  Link link;
  link.SendStallMs = old.SendStallMs;
  link.BytesRead = old.BytesRead;  // counted over the whole run
  link.BytesSent = old.BytesSent;
  link.SendClock = old.SendClock;
  return link;
}

}  // namespace

bool CarrierGone(Link& link) {
  if (link.HungUp) return true;
  if (!link.HasModemLines) return false;
  int bits = 0;
  if (ioctl(link.InFd, TIOCMGET, &bits) != 0)
    return errno == EIO || errno == ENXIO || errno == ENODEV;  // the device went away
  return (bits & TIOCM_CAR) == 0;
}

uint16_t OpenLink(Link& link, const LinkTarget& link_target, const OpenArgs& args) {
  CloseLink(link);
  link = Fresh(link);
  if (link_target.Kind == LinkKind::None) return 0;
  link.Kind = link_target.Kind;
  link.Telnet = SpeaksTelnet(link_target);
  int open_error = 0;
  switch (link_target.Kind) {
    case LinkKind::Stdio:
      link.InFd = STDIN_FILENO;
      link.OutFd = STDOUT_FILENO;
      break;
    case LinkKind::Descriptor:
    case LinkKind::Telnet:
      link.InFd = link.OutFd = link_target.Fd;
      break;
    case LinkKind::Serial:
      if (link_target.DevicePath.empty()) {
        open_error = ENOENT;
      } else {
        // Non-blocking so that a modem line without DCD does not hold the open.
        const int fd =
            open(link_target.DevicePath.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) open_error = errno;
        link.Device.Reset(fd);
        link.InFd = link.OutFd = fd;
      }
      break;
    case LinkKind::None:
      break;
  }
  if (!Usable(link.InFd, Direction::Read) || !Usable(link.OutFd, Direction::Write)) {
    if (open_error == 0) open_error = EBADF;
    const LinkKind kind = link.Kind;
    link = Fresh(link);              // a device the door opened is closed with it
    if (args.Fossil == 1) return 0;  // no handed-over connection: the door says so
    // The built-in driver checks nothing: a port that is not there is a port without
    // carrier, and the door sees carrier loss at its next test.
    link.Kind = kind;
    link.Open = true;
    link.HungUp = true;
    link.OpenError = open_error;
    return 0;
  }
  link.Open = true;
  struct stat st {};
  link.IsSocket = fstat(link.OutFd, &st) == 0 && S_ISSOCK(st.st_mode);
  if (link.IsSocket) {
    const int one = 1;
    setsockopt(link.OutFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);  // fails on non-TCP
  }
  link.SavedInFlags = SetNonBlocking(link.InFd);
  if (link.OutFd != link.InFd) link.SavedOutFlags = SetNonBlocking(link.OutFd);
  // A terminal is put into raw mode whatever the kind: several BBSes hand over a
  // pseudo-terminal in cooked mode, and the caller would see every key twice.
  if (tcgetattr(link.InFd, &link.SavedMode) == 0) {
    link.RawMode = MakeRawMode(link.SavedMode, args, link.Kind == LinkKind::Serial);
    link.RestoreMode = ApplyMode(link.InFd, link.RawMode);
    int bits = 0;
    link.HasModemLines = ioctl(link.InFd, TIOCMGET, &bits) == 0;  // a pty has none
  }
  return args.Fossil == 1 ? kFossilSignature : 0;
}

void CloseLink(Link& link) {
  if (!link.Open) return;
  SendHeld(link);  // the last words of a key that ended the call
  if (link.RestoreMode) ApplyMode(link.InFd, link.SavedMode);
  // Out first: when both share one open file, the flags of In are the ones to end with.
  if (link.OutFd != link.InFd && link.SavedOutFlags >= 0)
    fcntl(link.OutFd, F_SETFL, link.SavedOutFlags);
  if (link.InFd >= 0 && link.SavedInFlags >= 0) fcntl(link.InFd, F_SETFL, link.SavedInFlags);
  link = Fresh(link);  // a device the door opened is closed with it
}

void PumpInput(Link& link) {
  if (!link.Open || link.InFd < 0 || link.HungUp) return;
  // The descriptor is non-blocking (OpenLink, and again at every idle reset), a socket
  // read so whatever its flags: it is read directly, without a poll first.
  char buffer[4096];
  while (link.Received.size() < kReceiveLimit) {
    const size_t room = std::min(sizeof buffer, kReceiveLimit - link.Received.size());
    const ssize_t n = link.IsSocket && link.InFd == link.OutFd
                          ? recv(link.InFd, buffer, room, MSG_DONTWAIT)
                          : read(link.InFd, buffer, room);
    if (n > 0) {
      link.BytesRead += static_cast<uint64_t>(n);
      const std::string_view bytes(buffer, static_cast<size_t>(n));
      link.Received += link.Telnet ? FilterTelnet(link, bytes) : FilterPlain(link, bytes);
      if (static_cast<size_t>(n) < room) return;  // all there was: no second look now
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // End of file, EIO (the far side of a pty closed), ECONNRESET, EBADF (not open).
    link.HungUp = true;
    return;
  }
}

void PurgeInput(Link& link) {
  if (!link.Open) return;
  if (link.RestoreMode) tcflush(link.InFd, TCIFLUSH);
  for (int round = 0; round < kPurgeRounds; ++round) {
    link.Received.clear();
    PumpInput(link);  // through the telnet filter, so a negotiation cut in two stays whole
    if (link.Received.empty()) break;
  }
  link.Received.clear();
}

int16_t CharWaiting(Link& link) {
  if (!link.Open) return 0;
  if (link.Received.empty()) PumpInput(link);  // a character already held waits: no read
  if (CarrierGone(link)) {
    link.CarrierEvent = true;
    return 0;
  }
  return link.Received.empty() ? 0 : 1;
}

int16_t ReadChar(Link& link) {
  if (!link.Open) return 0;
  if (link.Received.empty()) PumpInput(link);
  if (link.Received.empty()) return 0;
  const auto byte = static_cast<unsigned char>(link.Received.front());
  link.Received.erase(0, 1);
  return byte;
}

int16_t NoCarrier(Link& link, bool read_link) {
  if (!link.Open) return 0;
  if (read_link) PumpInput(link);
  return CarrierGone(link) ? 1 : 0;
}

void ReapplySettings(Link& link) {
  if (!link.Open || link.InFd < 0) return;
  if (link.RestoreMode) ApplyMode(link.InFd, link.RawMode);
  SetNonBlocking(link.InFd);  // the saved flags stay those from before the door
  if (link.OutFd != link.InFd) SetNonBlocking(link.OutFd);
}

int PollFd(const Link& link) {
  if (!link.Open || link.HungUp) return -1;
  return link.InFd;
}

bool TakeCarrierEvent(Link& link) {
  const bool fired = link.CarrierEvent;
  link.CarrierEvent = false;
  return fired;
}

}  // namespace callerlink
