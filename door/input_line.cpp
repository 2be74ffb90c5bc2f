// InputLine: the poll loop that reads the caller and the local keyboard, echoes and
// wraps the line, keeps the watches running and carries out the sysop's hot keys.
#include "door/input_line.h"

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "door/node_monitor.h"
#include "door/time_checks.h"
#include "link/link.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/screen_model.h"
#include "platform/signals.h"
#include "platform/wait.h"
#include "screen/helpers.h"
#include "screen/output.h"
#include "screen/print_coded.h"
#include "screen/status_line.h"

namespace door {

namespace {

constexpr size_t kStoredLines = 20;  // earlier lines of one word-wrapped entry
// The longest reply a caller can type, stored lines included: 32,767 characters (the
// longest string the PC version could hold). A caller flooding the line without ENTER
// hears the bell instead of filling the memory.
constexpr int64_t kLongestReply = 32767;
constexpr int kLastColumn = 80;
constexpr int16_t kBackspace = 8;
constexpr int16_t kEnter = 13;

struct Entry {
  explicit Entry(const InputArgs& args) : Args(args) {}
  const InputArgs& Args;
  int16_t StartColumn = 1;
  int32_t StartSecond = 0;
  std::vector<std::string> Stored;
  int64_t StoredLength = 0;
  size_t LastBlank = std::string::npos;  // in KeyBuffer, for the word wrap
};

enum class Edit { Going, Finished };

bool Echoing(const Entry& e) { return e.Args.Echo == 1; }

void PlaceLocalCursor(DoorContext& d) {
  if (d.Caller.LocalDisplay != -1) return;
  platform::PlaceCursor(d.Io.Console.Model, d.Cursor.CursorRow, d.Cursor.CursorCol);
  platform::RefreshConsole(d.Io.Console);
}

// An empty write at (row, col): moves the caller's cursor there.
void MoveCursorTo(DoorContext& d, int16_t row, int16_t col) {
  screen::PrintCoded(d, std::string_view(),
                     {.Foreground = 15, .Background = 0, .Row = row, .Column = col});
}

// One cell back on the tracked cursor: from column 1 to column 80 of the row above.
void StepBack(screen::CursorState& at) {
  if (at.CursorCol > 1) {
    --at.CursorCol;
  } else if (at.CursorRow > 1) {
    --at.CursorRow;
    at.CursorCol = kLastColumn;
  }
}

void Backspace(DoorContext& d, Entry& e) {
  std::string& line = d.Input.KeyBuffer;
  if (!line.empty()) {
    // A blind entry showed nothing, so nothing on the screen is taken back.
    if (Echoing(e)) {
      if (d.Caller.LocalDisplay == -1)
        screen::LocalBackspace(d, d.Cursor.CursorRow, d.Cursor.CursorCol);
      else
        StepBack(d.Cursor);
      if (d.Caller.LocalMode == 0) screen::SendRemote(d, "\b \b");
    }
    line.pop_back();
    if (e.LastBlank != std::string::npos && e.LastBlank >= line.size())
      e.LastBlank = line.rfind(' ');
    if (Echoing(e)) PlaceLocalCursor(d);
    if (!line.empty()) return;
  }
  if (e.Stored.empty()) return;
  // The line is empty: the earlier wrapped line comes back for editing, the cursor at
  // its end on the row above.
  line = std::move(e.Stored.back());
  e.Stored.pop_back();
  e.StoredLength -= static_cast<int64_t>(line.size());
  e.LastBlank = line.rfind(' ');
  const int64_t start = e.Stored.empty() ? e.StartColumn : 1;
  const int16_t row = static_cast<int16_t>(std::max(1, d.Cursor.CursorRow - 1));
  const auto col = static_cast<int16_t>(
      std::clamp<int64_t>(static_cast<int64_t>(line.size()) + start, 1, kLastColumn));
  MoveCursorTo(d, row, col);
}

// The unfinished word moves to the next line; the line up to its blank is stored.
void WordWrap(DoorContext& d, Entry& e) {
  std::string& line = d.Input.KeyBuffer;
  const size_t kept = e.LastBlank + 1;  // the stored line ends in the blank
  std::string tail = line.substr(kept);
  e.Stored.push_back(line.substr(0, kept));
  e.StoredLength += static_cast<int64_t>(kept);
  const auto col = static_cast<int16_t>(
      std::max<int64_t>(1, d.Cursor.CursorCol - static_cast<int64_t>(tail.size())));
  const screen::PrintArgs echo{.Foreground = e.Args.EchoForeground,
                               .Background = e.Args.EchoBackground};
  screen::PrintArgs erase = echo;
  erase.Column = col;
  erase.NewLine = 1;
  screen::PrintCoded(d, std::string(tail.size(), ' '), erase);
  if (!tail.empty()) screen::PrintCoded(d, std::string_view(tail), echo);
  line = std::move(tail);
  e.LastBlank = std::string::npos;
}

Edit Accept(DoorContext& d, Entry& e, char ch) {
  d.Time.IdleSince = platform::SecondsOfDay(d.Io.Clock);
  std::string& line = d.Input.KeyBuffer;
  const int64_t length = static_cast<int64_t>(line.size()) + e.StoredLength;
  const int64_t max_length = e.Args.MaxLength;
  const bool full = max_length > 0 && e.Args.ReturnWhenFull != 1 && length >= max_length;
  if (full || length >= kLongestReply) {
    // The caller's bell; the character is dropped.
    screen::PrintCoded(d, std::string_view(), {.Foreground = 15, .Background = 0, .Beep = 1});
    return Edit::Going;
  }
  if (Echoing(e))
    screen::PrintCoded(d, std::string_view(&ch, 1),
                       {.Foreground = e.Args.EchoForeground, .Background = e.Args.EchoBackground});
  line.push_back(ch);
  if (ch == ' ') e.LastBlank = line.size() - 1;
  // A 21st wrapped line is not stored: the line runs on.
  if (Echoing(e) && d.Cursor.CursorCol >= kLastColumn && e.LastBlank != std::string::npos &&
      e.Stored.size() < kStoredLines)
    WordWrap(d, e);
  if (max_length > 0 && e.Args.ReturnWhenFull == 1 &&
      static_cast<int64_t>(line.size()) + e.StoredLength >= max_length)
    return Edit::Finished;
  return Edit::Going;
}

Edit EditWith(DoorContext& d, Entry& e, int16_t code) {
  if (code == kBackspace) {
    Backspace(d, e);
    return Edit::Going;
  }
  if (code == kEnter) return Edit::Finished;
  if (code >= 32 && code <= 127) return Accept(d, e, static_cast<char>(code));
  return Edit::Going;  // other control characters and 128-255 are ignored
}

void Finish(DoorContext& d, Entry& e) {
  if (d.Input.NoNewLineOnce == 1)
    d.Input.NoNewLineOnce = 0;
  else
    screen::NewLines(d, 1);
  if (e.Stored.empty()) return;
  std::string whole;
  for (const std::string& stored : e.Stored) whole += stored;
  d.Input.KeyBuffer = whole + d.Input.KeyBuffer;
}

// Milliseconds into the current second of the clock that SecondsOfDay reads.
int64_t MsIntoSecond(const platform::Clock& clock) {
  if (clock.Manual) return ((clock.ManualMs % 1000) + 1000) % 1000;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_nsec / 1000000;
}

// The sleep between passes. It ends at the next whole second (so that every second of
// the clock has its pass), at the Esc key's deadline, or when the link, the sysop
// terminal or a signal has something; with input already waiting there is no sleep.
struct Waiter {
  int EmptyWakes = 0;  // wake-ups in a row that brought nothing
  bool Woke = false;
};

void WaitForInput(DoorContext& d, Waiter& w) {
  w.Woke = false;
  const bool remote = d.Caller.LocalMode == 0;
  // What arrived since this pass read the link wakes the poll below at once.
  if (!d.Io.Console.Keys.Keys.empty() ||
      (remote && (d.Input.HeldRemote != 0 || !d.Io.Link.Received.empty())))
    return;
  const platform::Clock& clock = d.Io.Clock;
  int64_t timeout = 1000 - MsIntoSecond(clock) + (clock.Manual ? 0 : 1);
  const int64_t key_deadline = platform::KeyDeadlineMs(d.Io.Console.Keys);
  if (key_deadline >= 0)
    timeout = std::min(timeout, std::max<int64_t>(0, key_deadline - platform::MonotonicMs(clock)));
  // A descriptor that stays readable without giving anything (a sysop terminal that
  // hung up) must not make the loop spin: after two empty wake-ups only the signals
  // and the clock wake it until something arrives again.
  const bool quiet = w.EmptyWakes >= 2;
  const int link_fd = remote && !quiet ? callerlink::PollFd(d.Io.Link) : -1;
  const int console_fd = quiet ? -1 : d.Io.Console.InFd;
  // The monitor's socket is never readable without news (ServiceMonitor takes it all).
  const int monitor_fd = MonitorPollFd(d);
  w.Woke = platform::WaitReadable(
      d.Io.Clock, {link_fd, console_fd, monitor_fd, d.Io.Signals.Fd.Get()}, timeout);
}

void CheckCarrier(DoorContext& d) {
  if (d.Caller.LocalMode != 0) return;
  if (callerlink::NoCarrier(d.Io.Link) != 0 || (d.Io.Link.CarrierEvent && d.Time.CarrierWatch == 1))
    CarrierLost(d);
}

}  // namespace

void InputLine(DoorContext& d, const InputArgs& args) {
  // Entry
  if (d.Caller.LocalDisplay == -1) {
    d.Io.Console.Model.CursorVisible = true;
    platform::RefreshConsole(d.Io.Console);
  }
  d.Input.KeyBuffer.clear();
  Entry e(args);
  e.StartSecond = platform::SecondsOfDay(d.Io.Clock);
  d.Time.IdleSince = e.StartSecond;
  e.StartColumn = d.Cursor.CursorCol;
  screen::PrintCoded(d, std::string_view(args.Prompt),
                     {.Foreground = args.PromptForeground,
                      .Background = args.PromptBackground,
                      .Row = args.PromptRow,
                      .Column = args.PromptColumn,
                      .ColorCodes = 1});

  bool status_drawn = false;
  Waiter waiter;
  for (bool first = true;; first = false) {
    if (!first) WaitForInput(d, waiter);
    // The sysop monitor's keys join the local keyboard's; its own traffic (an attach, a
    // listing) is no empty wake-up, or the caller would go unwatched to the next second.
    if (ServiceMonitor(d)) waiter.Woke = false;

    // 1. the watches
    CheckTime(d, d.Time.IdleSince);

    // 2. the status bar every 30 seconds, once in that second
    if (platform::SecondsOfDay(d.Io.Clock) % 30 == 0) {
      if (!status_drawn) screen::DrawStatusLine(d);
      status_drawn = true;
    } else {
      status_drawn = false;
    }

    // 3. the carrier; a hang-up or termination signal counts as a carrier gone
    const platform::SignalSeen signal = platform::TakeSignal(d.Io.Signals);
    if (signal == platform::SignalSeen::HangUp || signal == platform::SignalSeen::Terminate)
      CarrierLost(d);
    CheckCarrier(d);

    // 4. the caller's character (0: none)
    int16_t remote = 0;
    if (d.Caller.LocalMode == 0) {
      if (d.Input.HeldRemote != 0) {
        remote = d.Input.HeldRemote;
        d.Input.HeldRemote = 0;
      } else {
        // What the link already holds is taken first; the descriptor is read when
        // that is used up (a flooding caller costs no read for every character).
        if (callerlink::CharWaiting(d.Io.Link) != 0) remote = callerlink::ReadChar(d.Io.Link);
        // A hang-up that this read found (step 3 has looked at the line already).
        if (d.Io.Link.HungUp || (d.Io.Link.CarrierEvent && d.Time.CarrierWatch == 1))
          CarrierLost(d);
      }
      if (d.Startup.FossilMode == 1 && remote == '*')
        remote = 0;  // the FOSSIL kit's own marker never reaches the line
      else
        KeyCode(d, std::string(1, static_cast<char>(remote)));
    }

    // 5. the local key
    const std::string local =
        platform::ReadLocalKey(d.Io.Console, platform::MonotonicMs(d.Io.Clock));
    // Both at once: the local key goes first, the caller's character waits one pass.
    if (!local.empty() && remote != 0) {
      d.Input.HeldRemote = remote;
      remote = 0;
    }
    waiter.EmptyWakes = (local.empty() && remote == 0 && d.Input.HeldRemote == 0)
                            ? waiter.EmptyWakes + (waiter.Woke ? 1 : 0)
                            : 0;

    // 6. editing
    int16_t code = remote;
    if (local.size() == 1) code = static_cast<unsigned char>(local[0]);
    if (code != 0 && EditWith(d, e, code) == Edit::Finished) {
      Finish(d, e);
      return;
    }

    // 7. the hot keys of the local keyboard
    if (!local.empty()) {
      d.Time.IdleSince = platform::SecondsOfDay(d.Io.Clock);
      KeyCode(d, local);
      const int32_t before_key = platform::SecondsOfDay(d.Io.Clock);
      if (ApplyHotKey(d)) return;  // Esc during a chat
      // The minutes of a chat or shell are the sysop's: the prompt's time limit stops
      // while they last, so the caller's reply is not lost to them.
      e.StartSecond = static_cast<int32_t>(
          (e.StartSecond + ElapsedSeconds(platform::SecondsOfDay(d.Io.Clock), before_key)) % 86400);
      // A chat or shell gives the line back as it was; look for its blank again.
      e.LastBlank = d.Input.KeyBuffer.rfind(' ');
    }

    // 8. the time limit
    if (args.TimeLimit != 0) {
      const int64_t limit = args.TimeLimit < 0 ? -static_cast<int64_t>(args.TimeLimit)
                                               : static_cast<int64_t>(args.TimeLimit);
      if (ElapsedSeconds(platform::SecondsOfDay(d.Io.Clock), e.StartSecond) > limit) {
        d.Input.KeyBuffer = "-1";
        return;
      }
    }
  }
}

}  // namespace door
