// The local console mirrored onto the sysop's terminal: alternate screen, raw mode,
// code page 437 as UTF-8, PC attributes as SGR, only changed cells redrawn.
#include "platform/console.h"

#include <errno.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace platform {

namespace {

// The PC glyphs of bytes 0-31 (0 shows as a blank).
constexpr char16_t kLowGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

constexpr char16_t kHighGlyphs[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kNoAttr = -1;

constexpr std::string_view kEnterAltScreen = "\x1b[?1049h\x1b[0m\x1b[2J";
constexpr std::string_view kLeaveAltScreen = "\x1b[0m\x1b[?25h\x1b[?1049l";

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

void AppendSgr(std::string& out, uint8_t attr) {
  int fore = attr & 7;
  bool bright = (attr & 8) != 0;
  int back = (attr >> 4) & 7;
  out += "\x1b[0;";
  AppendNumber(out, (bright ? 90 : 30) + kPcToAnsi[fore]);
  out += ';';
  AppendNumber(out, 40 + kPcToAnsi[back]);
  if (attr & 0x80) out += ";5";
  out += 'm';
}

void AppendMove(std::string& out, int row, int col) {
  out += "\x1b[";
  AppendNumber(out, row);
  out += ';';
  AppendNumber(out, col);
  out += 'H';
}

// Cells [first, last] of one row, with a colour sequence wherever the attribute changes.
void AppendCells(std::string& out, const ScreenModel& model, int row, int first, int last,
                 int& current_attr) {
  for (int c = first; c <= last; ++c) {
    Cell cell = CellAt(model, row, c);
    if (cell.Attr != current_attr) {
      AppendSgr(out, cell.Attr);
      current_attr = cell.Attr;
    }
    out += Utf8(Cp437ToUnicode(cell.Char));
  }
}

// Hands the whole text to the terminal, finishing partial writes. False on failure.
bool WriteAll(int fd, std::string_view text) {
  int stalls = 0;
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n > 0) {
      text.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && stalls++ < 20) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 100);
      continue;
    }
    return false;
  }
  return true;
}

// The terminal's size now; true when it differs from what was drawn for.
bool QuerySize(Console& console) {
  int rows = console.TermRows, cols = console.TermCols;
  winsize ws{};
  if (::ioctl(console.OutFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    console.TermRows = ws.ws_row;
    console.TermCols = ws.ws_col;
  } else {
    console.TermRows = kScreenRows;
    console.TermCols = kScreenCols;
  }
  return rows != console.TermRows || cols != console.TermCols;
}

termios RawMode(termios t) {
  t.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  return t;
}

bool Drawing(const Console& console) { return console.OutFd >= 0 && !console.Suspended; }

// What one mirror target shows now: the sysop terminal's or the monitor's fields.
struct DrawnView {
  std::array<Cell, kScreenCells>& Drawn;
  bool& Valid;
  int& Row;
  int& Col;
  bool& CursorVisible;
  int TermRows, TermCols;
};

// Appends to out the cells that differ from what the target shows, then the cursor.
// A non-empty out on entry (a prefix that clears the screen) makes everything differ.
// Returns the cursor position the update leaves.
std::pair<int, int> AppendUpdate(const ScreenModel& m, const DrawnView& v, std::string& out) {
  if (!out.empty()) {
    v.Valid = false;
    v.Row = v.Col = 0;
  }
  int rows = std::min(v.TermRows, kScreenRows);
  int cols = std::min(v.TermCols, kScreenCols);
  int current = kNoAttr;
  bool drew = false;
  for (int r = 1; r <= rows; ++r) {
    int c = 1;
    while (c <= cols) {
      int i = (r - 1) * kScreenCols + (c - 1);
      if (v.Valid && v.Drawn[i] == m.Cells[i]) {
        ++c;
        continue;
      }
      int end = c;
      while (end < cols && !(v.Valid && v.Drawn[i + end - c + 1] == m.Cells[i + end - c + 1]))
        ++end;
      if (!drew) out += "\x1b[?25l";  // no cursor flicker across the update
      drew = true;
      AppendMove(out, r, c);
      AppendCells(out, m, r, c, end, current);
      c = end + 1;
    }
  }
  int row = std::min(m.Row, v.TermRows);
  int col = std::min(m.Col, v.TermCols);
  if (drew || row != v.Row || col != v.Col) AppendMove(out, row, col);
  if (drew || m.CursorVisible != v.CursorVisible)
    out += m.CursorVisible ? "\x1b[?25h" : "\x1b[?25l";
  return {row, col};
}

void Commit(const ScreenModel& m, const DrawnView& v, std::pair<int, int> at) {
  v.Drawn = m.Cells;
  v.Valid = true;
  v.Row = at.first;
  v.Col = at.second;
  v.CursorVisible = m.CursorVisible;
}

// One mirror update in one write: the prefix (which always clears the screen), the cells
// that differ from what the terminal shows, then the cursor.
void Mirror(Console& console, std::string out) {
  if (QuerySize(console) && out.empty()) out = "\x1b[0m\x1b[2J";  // resized: all again
  const DrawnView view{console.Drawn,    console.DrawnValid,         console.DrawnRow,
                       console.DrawnCol, console.DrawnCursorVisible, console.TermRows,
                       console.TermCols};
  const auto at = AppendUpdate(console.Model, view, out);
  if (out.empty()) return;
  if (WriteAll(console.OutFd, out))
    Commit(console.Model, view, at);
  else
    console.DrawnValid = false;  // what the terminal shows is unknown: draw all next time
}

bool MonitorLive(const Console& console) {
  const MonitorPeer& peer = console.Monitor;
  return peer.Fd >= 0 && !peer.Broken && !peer.Paused;
}

// The monitor's mirror update as one Screen frame; queued bytes count as shown, since a
// monitor that loses them is dropped.
void MirrorMonitor(Console& console, std::string out) {
  MonitorPeer& peer = console.Monitor;
  const DrawnView view{peer.Drawn,    peer.DrawnValid,         peer.DrawnRow,
                       peer.DrawnCol, peer.DrawnCursorVisible, peer.TermRows,
                       peer.TermCols};
  const auto at = AppendUpdate(console.Model, view, out);
  Commit(console.Model, view, at);
  if (!out.empty()) SendToMonitor(console, MonitorFrame::Screen, out);
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t byte) {
  if (byte < 32) return kLowGlyphs[byte];
  if (byte == 127) return 0x2302;
  if (byte >= 128) return kHighGlyphs[byte - 128];
  return byte;
}

std::string Utf8(char32_t cp) {
  std::string out;
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
  return out;
}

std::string RenderCellsUtf8(const ScreenModel& model, int row) {
  std::string out;
  int current = kNoAttr;
  AppendCells(out, model, row, 1, kScreenCols, current);
  return out;
}

bool AttachConsole(Console& console, int in_fd, int out_fd) {
  DetachConsole(console);
  termios saved{};
  if (in_fd < 0 || out_fd < 0 || !::isatty(in_fd) || !::isatty(out_fd)) return false;
  if (::tcgetattr(in_fd, &saved) != 0) return false;
  termios raw = RawMode(saved);
  if (::tcsetattr(in_fd, TCSANOW, &raw) != 0) return false;
  console.Saved = saved;
  console.Raw = true;
  console.InFd = in_fd;
  console.OutFd = out_fd;
  console.Suspended = false;
  Mirror(console, std::string(kEnterAltScreen));
  return true;
}

void DetachConsole(Console& console) {
  if (console.OutFd >= 0 && !console.Suspended) WriteAll(console.OutFd, kLeaveAltScreen);
  if (console.Raw && console.InFd >= 0) ::tcsetattr(console.InFd, TCSANOW, &console.Saved);
  console.Raw = false;
  console.Suspended = false;
  console.InFd = console.OutFd = -1;
  console.DrawnValid = false;
}

bool HasTerminal(const Console& console) { return console.OutFd >= 0; }

void WriteConsole(Console& console, std::string_view bytes) {
  FeedBytes(console.Model, bytes);
  RefreshConsole(console);
}

void RefreshConsole(Console& console) {
  if (Drawing(console)) Mirror(console, {});
  if (MonitorLive(console)) MirrorMonitor(console, {});
}

void RedrawConsole(Console& console) {
  if (Drawing(console)) Mirror(console, "\x1b[0m\x1b[2J");
}

void PollConsoleInput(Console& console, int64_t now_ms) {
  if (console.InFd >= 0 && !console.Suspended) {
    char buf[256];
    for (int reads = 0; reads < 16; ++reads) {
      pollfd p{console.InFd, POLLIN, 0};
      int ready = ::poll(&p, 1, 0);
      if (ready <= 0 || !(p.revents & POLLIN)) break;
      ssize_t n = ::read(console.InFd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      FeedKeyBytes(console.Keys, std::string_view(buf, static_cast<size_t>(n)), now_ms);
      if (static_cast<size_t>(n) < sizeof buf) break;
    }
  }
  ExpireKeys(console.Keys, now_ms);
}

std::string ReadLocalKey(Console& console, int64_t now_ms) {
  PollConsoleInput(console, now_ms);
  return TakeKey(console.Keys);
}

void SuspendConsole(Console& console) {
  if (console.OutFd < 0 || console.Suspended) return;
  WriteAll(console.OutFd, kLeaveAltScreen);
  if (console.Raw) ::tcsetattr(console.InFd, TCSANOW, &console.Saved);
  console.Suspended = true;
}

void ResumeConsole(Console& console) {
  if (console.OutFd < 0 || !console.Suspended) return;
  if (console.Raw) {
    termios raw = RawMode(console.Saved);
    ::tcsetattr(console.InFd, TCSANOW, &raw);
    ::tcflush(console.InFd, TCIFLUSH);  // typing the shell did not read is no hot key
  }
  console.Suspended = false;
  console.Keys = KeyDecoder{};  // what the shell left unread is not the sysop's key
  Mirror(console, std::string(kEnterAltScreen));
}

void RingLocalBell(Console& console) {
  if (Drawing(console)) WriteAll(console.OutFd, "\a");
  if (MonitorLive(console)) SendToMonitor(console, MonitorFrame::Screen, "\a");
}

void AttachMonitor(Console& console, int fd, TerminalSize size) {
  console.Monitor = MonitorPeer{};
  console.Monitor.Fd = fd;
  ResizeMonitor(console, size);
}

int DetachMonitor(Console& console) {
  const int fd = console.Monitor.Fd;
  console.Monitor = MonitorPeer{};
  return fd;
}

bool MonitorAttached(const Console& console) { return console.Monitor.Fd >= 0; }

void SendToMonitor(Console& console, MonitorFrame type, std::string_view payload) {
  MonitorPeer& peer = console.Monitor;
  if (peer.Fd < 0 || peer.Broken) return;
  peer.Outbox += EncodeFrame(type, payload);
  FlushMonitor(console);
  if (peer.Outbox.size() > kMonitorOutboxMax) peer.Broken = true;
}

void FlushMonitor(Console& console) {
  MonitorPeer& peer = console.Monitor;
  while (peer.Fd >= 0 && !peer.Broken && !peer.Outbox.empty()) {
    const ssize_t n =
        ::send(peer.Fd, peer.Outbox.data(), peer.Outbox.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      peer.Outbox.erase(0, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    peer.Broken = true;  // the monitor's side is gone
  }
}

void ResizeMonitor(Console& console, TerminalSize size) {
  MonitorPeer& peer = console.Monitor;
  peer.TermRows = size.Rows;
  peer.TermCols = size.Cols;
  if (MonitorLive(console)) MirrorMonitor(console, "\x1b[0m\x1b[2J");
}

void PauseMonitor(Console& console) { console.Monitor.Paused = true; }

void ResumeMonitor(Console& console) {
  console.Monitor.Paused = false;
  if (MonitorLive(console)) MirrorMonitor(console, "\x1b[0m\x1b[2J");
}

}  // namespace platform
