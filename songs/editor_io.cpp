#include "songs/editor_io.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/descriptor.h"
#include "platform/keyboard.h"
#include "platform/mirror.h"
#include "platform/screen_model.h"

namespace songs {

namespace {

enum class Waited { Input, Signal, HungUp };

// Waits for input on fd (or a signal) until timeout_ms (-1: no end).
Waited WaitForInput(const EditorIo& io, int fd, int timeout_ms) {
  for (;;) {
    pollfd p[2] = {{fd, POLLIN, 0}, {io.SignalFd, POLLIN, 0}};
    const int ready = ::poll(p, io.SignalFd >= 0 ? 2 : 1, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return Waited::HungUp;
    if (io.SignalFd >= 0 && (p[1].revents & POLLIN)) return Waited::Signal;
    if (p[0].revents & POLLNVAL) return Waited::HungUp;
    return Waited::Input;  // readable, hung up or timed out: the read tells which
  }
}

std::optional<std::string> ReadPlainLine(EditorIo& io) {
  for (;;) {
    const size_t end = io.Pending.find('\n');
    if (end != std::string::npos) {
      std::string line = io.Pending.substr(0, end);
      io.Pending.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.size() > kMaxEditorLine) line.resize(kMaxEditorLine);
      return line;
    }
    if (WaitForInput(io, io.InFd, -1) != Waited::Input) return std::nullopt;
    char buffer[4096];
    const ssize_t n = ::read(io.InFd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (io.Pending.empty()) return std::nullopt;
      std::string line = std::move(io.Pending);  // a last line without its end
      io.Pending.clear();
      if (line.size() > kMaxEditorLine) line.resize(kMaxEditorLine);
      return line;
    }
    io.Pending.append(buffer, static_cast<size_t>(n));
    // Keep memory bounded on a line that never ends.
    if (io.Pending.size() > 4 * kMaxEditorLine && io.Pending.find('\n') == std::string::npos)
      io.Pending.resize(kMaxEditorLine);
  }
}

// What the terminal sent, into the key decoder; false once it has hung up (end of
// file, EIO), which a terminal that is not the editor's controlling terminal signals in
// no other way.
bool ReadConsoleBytes(EditorIo& io, int64_t now_ms) {
  platform::Console& console = *io.Console;
  char buffer[256];
  for (;;) {
    const ssize_t n = ::read(console.InFd, buffer, sizeof buffer);
    if (n > 0) {
      platform::FeedKeyBytes(console.Keys, std::string_view(buffer, static_cast<size_t>(n)),
                             now_ms);
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

std::optional<std::string> ReadConsoleLine(EditorIo& io) {
  platform::Console& console = *io.Console;
  std::string line;
  for (;;) {
    const int64_t now = platform::MonotonicMs(*io.Clock);
    const int64_t deadline = platform::KeyDeadlineMs(console.Keys);  // a lone Esc
    const int timeout = deadline < 0 ? -1 : static_cast<int>(std::max<int64_t>(0, deadline - now));
    switch (WaitForInput(io, console.InFd, timeout)) {
      case Waited::Signal:
      case Waited::HungUp:
        return std::nullopt;
      case Waited::Input:
        break;
    }
    pollfd p{console.InFd, POLLIN, 0};
    if (::poll(&p, 1, 0) > 0 && !ReadConsoleBytes(io, platform::MonotonicMs(*io.Clock)))
      return std::nullopt;
    platform::ExpireKeys(console.Keys, platform::MonotonicMs(*io.Clock));
    for (;;) {
      const std::string key = platform::TakeKey(console.Keys);
      if (key.empty()) break;
      const unsigned char c = static_cast<unsigned char>(key[0]);
      if (key == "\r" || key == "\n") {
        EditorWrite(io, "\r\n");
        return line;
      }
      if (c == 3) return std::nullopt;  // Ctrl-C ends the editor
      if (c == 8) {
        if (!line.empty()) {
          line.pop_back();
          EditorWrite(io, "\b \b");
        }
        continue;
      }
      if (c == 0 || c < 32 || key.size() != 1) continue;  // function keys, controls
      if (line.size() >= kMaxEditorLine) continue;
      line += key;
      EditorWrite(io, key);
    }
  }
}

// Plain output is read as UTF-8 text: the control bytes a field may hold (byte 14, the
// tune's end marker) are written as their PC glyphs, never as controls to a terminal.
std::string PlainText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    const bool control =
        (byte < 32 && c != '\b' && c != '\t' && c != '\n' && c != '\r') || byte == 127;
    if (control)
      out += platform::Utf8(platform::Cp437ToUnicode(byte));
    else
      out += c;
  }
  return out;
}

}  // namespace

void EditorWrite(EditorIo& io, std::string_view bytes) {
  if (io.Console) {
    platform::WriteConsole(*io.Console, bytes);
    platform::TakeMusic(io.Console->Model);  // a listed tune is shown as nothing, not played
  } else {
    // Output that cannot be written has no reader left; the editor ends at the end of
    // its input.
    [[maybe_unused]] const bool written = platform::WriteAll(io.OutFd, PlainText(bytes));
  }
}

void EditorLine(EditorIo& io, std::string_view text) {
  EditorWrite(io, text);
  EditorWrite(io, "\r\n");
}

void EditorColour(EditorIo& io, int16_t colour) {
  if (!io.Console) return;
  // PC colour order (blue = 1, red = 4) to the ANSI order (red = 1, blue = 4).
  static constexpr char kAnsi[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
  const int c = (colour >= 0 && colour <= 15) ? colour : 15;
  std::string sgr = "\x1b[0;";
  if (c >= 8) sgr += "1;";
  sgr += '3';
  sgr += kAnsi[c & 7];
  sgr += ";40m";
  EditorWrite(io, sgr);
}

void EditorClear(EditorIo& io) {
  if (io.Console) EditorWrite(io, "\x1b[2J\x1b[1;1H");
}

std::optional<std::string> EditorReadLine(EditorIo& io) {
  if (io.Console) return ReadConsoleLine(io);
  auto line = ReadPlainLine(io);
  // Piped input shows nowhere else; a terminal in its normal mode echoes by itself.
  if (line && !::isatty(io.InFd)) EditorLine(io, *line);
  return line;
}

}  // namespace songs
