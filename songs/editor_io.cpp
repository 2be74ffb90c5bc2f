#include "songs/editor_io.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "platform/console/keyboard.h"
#include "platform/console/mirror.h"
#include "platform/console/screen_model.h"
#include "platform/descriptor.h"
#include "platform/wait.h"

namespace songs {

namespace {

// A wait with nothing due ends at input (a hang-up of the terminal makes it readable)
// or a signal.
constexpr int64_t kNoEndMs = std::numeric_limits<int>::max();

enum class Waited { Input, Signal, Nothing };

// Waits for input on fd, or a signal, for timeout_ms at most.
Waited WaitForInput(EditorIo& io, int fd, int64_t timeout_ms) {
  const uint32_t ready = platform::WaitReady(*io.Clock, {fd, io.SignalFd}, timeout_ms);
  if (ready & 2) return Waited::Signal;
  return (ready & 1) ? Waited::Input : Waited::Nothing;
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
    const Waited waited = WaitForInput(io, io.InFd, kNoEndMs);
    if (waited == Waited::Signal) return std::nullopt;
    if (waited == Waited::Nothing) continue;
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

// How long a read of the terminal waits: not at all while decoded keys wait, until a
// lone Esc becomes a key, else until input or a signal comes.
int64_t ConsoleWaitMs(const platform::KeyDecoder& keys, int64_t now_ms) {
  if (!keys.Keys.empty()) return 0;
  const int64_t deadline = platform::KeyDeadlineMs(keys);
  return deadline < 0 ? kNoEndMs : std::max<int64_t>(deadline - now_ms, 0);
}

// The keys of the sysop's terminal, echoed on the console as they are typed. Ends (with
// nothing) at Ctrl-C, at a signal, and once the terminal's input has ended (end of file,
// EIO, hang-up), which a terminal that is not the editor's controlling terminal signals
// in no other way.
std::optional<std::string> ReadConsoleLine(EditorIo& io) {
  platform::Console& console = *io.Console;
  std::string line;
  for (;;) {
    if (platform::ConsoleWaitFd(console) < 0) return std::nullopt;
    const int64_t wait = ConsoleWaitMs(console.Keys, platform::MonotonicMs(*io.Clock));
    if (WaitForInput(io, platform::ConsoleWaitFd(console), wait) == Waited::Signal)
      return std::nullopt;
    platform::PollConsoleInput(console, platform::MonotonicMs(*io.Clock));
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
  const int c = (colour >= 0 && colour <= 15) ? colour : 15;
  platform::SetAttribute(io.Console->Model, static_cast<uint8_t>(c));  // on black
}

void EditorClear(EditorIo& io) {
  if (!io.Console) return;
  platform::ClearModel(io.Console->Model);
  platform::RefreshConsole(*io.Console);
}

std::optional<std::string> EditorReadLine(EditorIo& io) {
  if (io.Console) return ReadConsoleLine(io);
  auto line = ReadPlainLine(io);
  // Piped input shows nowhere else; a terminal in its normal mode echoes by itself.
  if (line && !::isatty(io.InFd)) EditorLine(io, *line);
  return line;
}

}  // namespace songs
