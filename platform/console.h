// The local console: the screen model, mirrored onto the sysop's terminal when one is
// attached (alternate screen, CP437 as UTF-8, SGR colours, only changed cells), and
// that terminal's keyboard. Without a terminal the model still runs and nothing is
// drawn or read.
#pragma once
#include <termios.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/keyboard.h"
#include "platform/mirror.h"
#include "platform/monitor_wire.h"
#include "platform/screen_model.h"

namespace platform {

// A sysop monitor attached over a socket: a second mirror of the whole 80 x 25 model,
// sent as Screen frames without ever waiting. What the socket does not take at once
// waits in Outbox; a monitor that lets it grow past kMonitorOutboxMax is Broken, and
// its owner closes it.
struct MonitorPeer {
  int Fd = -1;
  Mirror Shown;
  bool Paused = false;  // the monitor's terminal runs the sysop's shell: nothing drawn
  bool Broken = false;  // cannot keep up, or its peer is gone
  std::string Outbox;
};
constexpr size_t kMonitorOutboxMax = 64 * 1024;

struct Console {
  ScreenModel Model;
  KeyDecoder Keys;
  int InFd = -1;   // sysop terminal input, -1 headless
  int OutFd = -1;  // sysop terminal output, -1 headless
  bool Raw = false;
  termios Saved{};
  Mirror Shown;            // what the sysop terminal shows now
  bool Suspended = false;  // a shell has the terminal: nothing drawn or read
  MonitorPeer Monitor;
};

// Takes the terminal: raw mode, alternate screen, first full draw. Returns false when
// the descriptors are no terminal (the console then stays headless).
bool AttachConsole(Console& console, int in_fd, int out_fd);
// Gives it back: normal screen, the saved mode. Safe to call twice.
void DetachConsole(Console& console);
bool HasTerminal(const Console& console);

// Bytes to the local screen: interpreted by the model, then mirrored.
void WriteConsole(Console& console, std::string_view bytes);
// Mirrors the model's changes (after direct cell or cursor edits).
void RefreshConsole(Console& console);
void RedrawConsole(Console& console);  // everything again (after a shell)

// Reads what the terminal has sent, without waiting, into console.Keys.
void PollConsoleInput(Console& console, int64_t now_ms);
// The next local key, or "" (reads the terminal first).
std::string ReadLocalKey(Console& console, int64_t now_ms);

// The terminal in its normal mode for an interactive program, and back again.
void SuspendConsole(Console& console);
void ResumeConsole(Console& console);

// The bell on the sysop terminal (nothing when headless or suspended).
void RingLocalBell(Console& console);

// The monitor peer: attached with the size of its terminal (a full draw is queued at
// once), detached (the descriptor is handed back for its owner to close).
void AttachMonitor(Console& console, int fd, TerminalSize size);
int DetachMonitor(Console& console);
bool MonitorAttached(const Console& console);
// A frame to the monitor, queued behind what waits and sent as far as the socket takes.
void SendToMonitor(Console& console, MonitorFrame type, std::string_view payload);
// Sends what waits in the outbox without waiting; marks the peer Broken on failure.
void FlushMonitor(Console& console);
void ResizeMonitor(Console& console, TerminalSize size);  // then everything again
void PauseMonitor(Console& console);                      // its shell runs: no drawing
void ResumeMonitor(Console& console);                     // everything again

}  // namespace platform
