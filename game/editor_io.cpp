#include "game/editor_io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/descriptor.h"
#include "platform/screen_model.h"

namespace game {

namespace {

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

std::optional<std::string> ReadConsoleLine(EditorIo& io) {
  platform::Console& console = *io.Console;
  std::string line;
  for (;;) {
    pollfd p{console.InFd, POLLIN, 0};
    const int ready = ::poll(&p, 1, 50);
    if (ready < 0 && errno != EINTR) return std::nullopt;
    if (ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLIN))
      return std::nullopt;
    for (;;) {
      const std::string key = platform::ReadLocalKey(console, platform::MonotonicMs(*io.Clock));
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

}  // namespace

void EditorWrite(EditorIo& io, std::string_view bytes) {
  if (io.Console) {
    platform::WriteConsole(*io.Console, bytes);
    platform::TakeMusic(io.Console->Model);  // a listed tune is shown as nothing, not played
  } else {
    // Output that cannot be written has no reader left; the editor ends at the end of
    // its input.
    [[maybe_unused]] const bool written = platform::WriteAll(io.OutFd, bytes);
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

}  // namespace game
