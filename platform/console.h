// The local console: the screen model, mirrored onto the sysop's terminal when one is
// attached (alternate screen, CP437 as UTF-8, SGR colours, only changed cells), and
// that terminal's keyboard. Without a terminal the model still runs and nothing is
// drawn or read.
#pragma once
#include <termios.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/keyboard.h"
#include "platform/mirror.h"
#include "platform/screen_model.h"

namespace platform {

// A terminal far from this process that mirrors the model as well (the sysop monitor's).
// Its updates are made with the sysop terminal's, by the same function, and wait in
// Outbox as that terminal's bytes until its owner carries them there.
struct RemoteMirror {
  bool Live = false;  // updates are made: a terminal is there and draws
  Mirror Shown;
  std::string Outbox;
};

struct Console {
  ScreenModel Model;
  KeyDecoder Keys;
  int InFd = -1;   // sysop terminal input, -1 headless
  int OutFd = -1;  // sysop terminal output, -1 headless
  bool Raw = false;
  termios Saved{};
  Mirror Shown;            // what the sysop terminal shows now
  bool Suspended = false;  // a shell has the terminal: nothing drawn or read
  RemoteMirror Remote;
  // The terminal's input ended (end of file, EIO, hang-up): no longer read or waited on.
  bool InputGone = false;
  // It took nothing for a whole WriteAll wait: later writes are tried once, never
  // waited for, until one goes through whole.
  bool Stalled = false;
  int WakeFd = -1;         // ends a wait for the terminal to take output (the signals')
  int SavedOutFlags = -1;  // OutFd's flags before O_NONBLOCK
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

// Reads what the terminal has sent, without waiting, into console.Keys.
void PollConsoleInput(Console& console, int64_t now_ms);
// The descriptor a wait for the sysop's keys watches: -1 when there is none, while a
// shell has the terminal, and once its input has ended.
int ConsoleWaitFd(const Console& console);
// The next local key, or "" (reads the terminal first).
std::string ReadLocalKey(Console& console, int64_t now_ms);

// The terminal in its normal mode for an interactive program, and back again.
void SuspendConsole(Console& console);
void ResumeConsole(Console& console);

// The bell on the sysop terminal (nothing when headless or suspended).
void RingLocalBell(Console& console);

// The remote mirror drawn for from now on, everything again for a terminal of this
// size (at attach, and back from a pause).
void ShowRemote(Console& console, int rows, int cols);
// Its terminal's new size: everything again while it is drawn for.
void ResizeRemote(Console& console, int rows, int cols);
// No more updates for it (its terminal is away or gone); what waits stays in Outbox.
void HideRemote(Console& console);
// What waits in its outbox, taken.
std::string TakeRemoteBytes(Console& console);

}  // namespace platform
