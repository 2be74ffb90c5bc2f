// The local console mirrored onto the sysop's terminal: alternate screen, raw mode,
// code page 437 as UTF-8, PC attributes as SGR, only changed cells redrawn.
#include "platform/console/console.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/console/raw_terminal.h"
#include "platform/descriptor.h"

namespace platform {

namespace {

constexpr std::string_view kEnterAltScreen = "\x1b[?1049h\x1b[0m\x1b[2J";
constexpr std::string_view kLeaveAltScreen = "\x1b[0m\x1b[?25h\x1b[?1049l";

// The terminal's size now; true when it differs from what was drawn for.
bool QuerySize(Console& console) {
  Mirror& shown = console.Shown;
  const int rows = shown.Rows, cols = shown.Cols;
  winsize ws{};
  if (::ioctl(console.OutFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    shown.Rows = ws.ws_row;
    shown.Cols = ws.ws_col;
  } else {
    shown.Rows = kScreenRows;
    shown.Cols = kScreenCols;
  }
  return rows != shown.Rows || cols != shown.Cols;
}

bool Drawing(const Console& console) { return console.OutFd >= 0 && !console.Suspended; }

// Writes never block the door: a terminal that does not read is waited on for a while
// (and not past a signal), then tried once a write.
void SetNonBlocking(Console& console, bool on) {
  if (console.OutFd < 0 || console.SavedOutFlags < 0) return;
  ::fcntl(console.OutFd, F_SETFL, on ? console.SavedOutFlags | O_NONBLOCK : console.SavedOutFlags);
}

bool WriteTerminal(Console& console, std::string_view bytes) {
  if (!console.Stalled) {
    if (WriteAll(console.OutFd, bytes, console.WakeFd)) {
      console.BytesWritten += bytes.size();
      return true;
    }
    console.Stalled = errno == EAGAIN || errno == EINTR;
    return false;
  }
  const ssize_t n = ::write(console.OutFd, bytes.data(), bytes.size());
  console.Stalled = n != static_cast<ssize_t>(bytes.size());
  if (!console.Stalled) console.BytesWritten += bytes.size();
  return !console.Stalled;
}

// One update of the sysop terminal in one write: the prefix (which always clears the
// screen), the cells that differ from what the terminal shows, then the cursor.
void DrawTerminal(Console& console, std::string_view prefix) {
  if (QuerySize(console) && prefix.empty()) prefix = kClearTerminal;  // resized: all again
  const std::string out = UpdateMirror(console.Shown, DisplayedScreen(console), prefix);
  // What the terminal shows after a failed write is unknown: all is drawn next time.
  if (!out.empty() && !WriteTerminal(console, out)) console.Shown.Valid = false;
}

}  // namespace

bool AttachConsole(Console& console, int in_fd, int out_fd) {
  DetachConsole(console);
  termios saved{};
  if (in_fd < 0 || out_fd < 0 || !::isatty(in_fd) || !::isatty(out_fd)) return false;
  if (::tcgetattr(in_fd, &saved) != 0) return false;
  termios raw = RawTerminalMode(saved, 0);
  if (::tcsetattr(in_fd, TCSANOW, &raw) != 0) return false;
  console.Saved = saved;
  console.Raw = true;
  console.InFd = in_fd;
  console.OutFd = out_fd;
  console.Suspended = false;
  console.SavedOutFlags = ::fcntl(out_fd, F_GETFL);
  SetNonBlocking(console, true);
  DrawTerminal(console, kEnterAltScreen);
  return true;
}

void DetachConsole(Console& console) {
  // Best effort on the way out: a terminal that takes nothing more is gone anyway.
  if (console.OutFd >= 0 && !console.Suspended)
    static_cast<void>(WriteTerminal(console, kLeaveAltScreen));
  if (console.Raw && console.InFd >= 0) ::tcsetattr(console.InFd, TCSANOW, &console.Saved);
  SetNonBlocking(console, false);
  console.Raw = false;
  console.Suspended = false;
  console.InFd = console.OutFd = -1;
  console.Shown.Valid = false;
  console.InputGone = console.Stalled = false;
  console.SavedOutFlags = -1;
}

bool HasTerminal(const Console& console) { return console.OutFd >= 0; }

void WriteConsole(Console& console, std::string_view bytes) {
  FeedBytes(console.Model, bytes);
  RefreshConsole(console);
}

void RefreshConsole(Console& console) {
  if (Drawing(console)) DrawTerminal(console, {});
}

void PollConsoleInput(Console& console, int64_t now_ms) {
  if (console.InFd >= 0 && !console.Suspended && !console.InputGone) {
    char buf[256];
    for (int reads = 0; reads < 16; ++reads) {
      pollfd p{console.InFd, POLLIN, 0};
      int ready = ::poll(&p, 1, 0);
      if (ready <= 0) break;
      // Readable with nothing to read, for ever: a terminal that hung up or is gone.
      if (!(p.revents & POLLIN)) {
        console.InputGone = true;
        break;
      }
      ssize_t n = ::read(console.InFd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (n <= 0) {
        console.InputGone = true;  // end of file or EIO
        break;
      }
      console.BytesRead += static_cast<uint64_t>(n);
      FeedKeyBytes(console.Keys, std::string_view(buf, static_cast<size_t>(n)), now_ms);
      if (static_cast<size_t>(n) < sizeof buf) break;
    }
  }
  ExpireKeys(console.Keys, now_ms);
}

int ConsoleWaitFd(const Console& console) {
  return console.Suspended || console.InputGone ? -1 : console.InFd;
}

std::string ReadLocalKey(Console& console, int64_t now_ms) {
  PollConsoleInput(console, now_ms);
  return TakeKey(console.Keys);
}

void SuspendConsole(Console& console) {
  if (console.OutFd < 0 || console.Suspended) return;
  // A terminal that takes nothing more is gone; the shell finds that out itself.
  static_cast<void>(WriteTerminal(console, kLeaveAltScreen));
  if (console.Raw) ::tcsetattr(console.InFd, TCSANOW, &console.Saved);
  SetNonBlocking(console, false);  // the shell gets the terminal as it was
  console.Suspended = true;
}

void ResumeConsole(Console& console) {
  if (console.OutFd < 0 || !console.Suspended) return;
  if (console.Raw) {
    termios raw = RawTerminalMode(console.Saved, 0);
    ::tcsetattr(console.InFd, TCSANOW, &raw);
    ::tcflush(console.InFd, TCIFLUSH);  // typing the shell did not read is no hot key
  }
  SetNonBlocking(console, true);
  console.Suspended = false;
  console.Keys = KeyDecoder{};  // what the shell left unread is not the sysop's key
  DrawTerminal(console, kEnterAltScreen);
}

void RingLocalBell(Console& console) {
  // One byte: either rung or not, and what the terminal shows is the same.
  if (Drawing(console)) static_cast<void>(WriteTerminal(console, "\a"));
  if (console.Remote.Live) ++console.Remote.Bells;
}

void SetDisplayOff(Console& console, bool off) {
  if (console.DisplayOff == off) return;
  console.DisplayOff = off;
  if (Drawing(console)) DrawTerminal(console, kClearTerminal);
  console.Remote.Shown.Valid = false;  // everything again for the remote copy too
}

const ScreenModel& DisplayedScreen(const Console& console) {
  return console.DisplayOff ? console.Hidden : console.Model;
}

void ShowRemote(Console& console) {
  RemoteMirror& remote = console.Remote;
  remote = RemoteMirror{};
  remote.Live = true;
}

void HideRemote(Console& console) {
  console.Remote.Live = false;
  console.Remote.Bells = 0;
}

RemoteUpdate TakeRemoteUpdate(Console& console) {
  RemoteMirror& remote = console.Remote;
  RemoteUpdate update;
  if (!remote.Live) return update;
  const ScreenModel& screen = DisplayedScreen(console);
  Mirror& shown = remote.Shown;
  update.Runs = RunsOf(screen, ChangedCells(shown, screen));
  update.CursorChanged = !shown.Valid || screen.Row != shown.Row || screen.Col != shown.Col ||
                         screen.CursorVisible != shown.CursorVisible;
  update.Row = screen.Row;
  update.Col = screen.Col;
  update.CursorVisible = screen.CursorVisible;
  update.DisplayChanged = !remote.DisplaySent || remote.DisplayOffShown != console.DisplayOff;
  update.DisplayOff = console.DisplayOff;
  update.Bells = remote.Bells;
  shown.Cells = screen.Cells;
  shown.Valid = true;
  shown.Row = screen.Row;
  shown.Col = screen.Col;
  shown.CursorVisible = screen.CursorVisible;
  remote.DisplaySent = true;
  remote.DisplayOffShown = console.DisplayOff;
  remote.Bells = 0;
  return update;
}

}  // namespace platform
