// The local console: the screen model, mirrored onto the sysop's terminal when one is
// attached (alternate screen, CP437 as UTF-8, SGR colours, only changed cells), and
// that terminal's keyboard. Without a terminal the model still runs and nothing is
// drawn or read.
#pragma once
#include <termios.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/keyboard.h"
#include "platform/console/mirror.h"
#include "platform/console/screen_model.h"

namespace platform {

// A copy of the console far from this process (the sysop monitor's): what it has been
// sent, so that only what changed goes next. Its owner takes the updates as values and
// carries them there; nothing here is bytes for a terminal.
struct RemoteMirror {
  bool Live = false;         // updates are made: a monitor is there and draws
  Mirror Shown;              // the cells and cursor sent (always 80 x 25)
  bool DisplaySent = false;  // the display switch below has been sent as it is
  bool DisplayOffShown = false;
  int Bells = 0;  // rung since the last update
};

// What the remote copy lacks: the changed cells, the cursor, the display switch, the bell.
struct RemoteUpdate {
  std::vector<CellRun> Runs;
  bool CursorChanged = false;
  int Row = 1, Col = 1;
  bool CursorVisible = true;
  bool DisplayChanged = false;
  bool DisplayOff = false;
  int Bells = 0;
  bool Empty() const { return Runs.empty() && !CursorChanged && !DisplayChanged && Bells == 0; }
};

// The screen the terminals show while the call is not shown: blank, no cursor.
inline ScreenModel HiddenScreen() {
  ScreenModel blank;
  blank.CursorVisible = false;
  return blank;
}

struct Console {
  ScreenModel Model;
  KeyDecoder Keys;
  int InFd = -1;   // sysop terminal input, -1 headless
  int OutFd = -1;  // sysop terminal output, -1 headless
  bool Raw = false;
  termios Saved{};
  Mirror Shown;            // what the sysop terminal shows now
  bool Suspended = false;  // a shell has the terminal: nothing drawn or read
  // The sysop's display switch: while it is off the model goes on, and the terminal and
  // the remote copy show Hidden instead.
  bool DisplayOff = false;
  ScreenModel Hidden = HiddenScreen();
  RemoteMirror Remote;
  // The terminal's input ended (end of file, EIO, hang-up): no longer read or waited on.
  bool InputGone = false;
  uint64_t BytesRead = 0;     // every byte read from the terminal's input
  uint64_t BytesWritten = 0;  // every byte of the writes the terminal took whole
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

// The switch: off, the terminals show a blank screen with the cursor hidden; on, they are
// drawn again in full from the model.
void SetDisplayOff(Console& console, bool off);
// The screen the terminals show: the model, or Hidden while the display is off.
const ScreenModel& DisplayedScreen(const Console& console);

// The remote copy updated from now on, everything again first (at attach, and back
// from a pause).
void ShowRemote(Console& console);
// No more updates for it (its monitor is away or gone).
void HideRemote(Console& console);
// What it lacks now, counted as sent; empty while it is hidden.
RemoteUpdate TakeRemoteUpdate(Console& console);

}  // namespace platform
