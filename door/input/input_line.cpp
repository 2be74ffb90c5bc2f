// InputLine: the poll loop that reads the caller and the local keyboard and carries out
// what each pass decides (door/input/input_pass.h): the watches, the status bar, the editor's
// actions on both screens, the sysop's hot keys; between passes it sleeps.
#include "door/input/input_line.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "context/time_accounting.h"
#include "door/input/input_pass.h"
#include "door/input/line_editor.h"
#include "door/input/time_checks.h"
#include "door/node_monitor.h"
#include "link/link.h"
#include "monitor/monitor.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/console/screen_model.h"
#include "platform/signals.h"
#include "platform/wait.h"
#include "screen/cursor.h"
#include "screen/output.h"
#include "screen/print_coded.h"
#include "screen/status_line.h"

namespace door {

namespace {

// The editor's action on both screens.
void CarryOutEdit(DoorContext& d, const InputArgs& args, const EditorAction& action) {
  switch (action.What) {
    case EditorAction::Kind::Show:
      screen::PrintCoded(d, std::string_view(action.Text),
                         {.Foreground = args.EchoForeground,
                          .Background = args.EchoBackground,
                          .Column = action.Column,
                          .NewLine = action.NewLine});
      break;
    case EditorAction::Kind::Bell:
      screen::PrintCoded(d, std::string_view(), {.Foreground = 15, .Background = 0, .Beep = 1});
      break;
    case EditorAction::Kind::EraseBack:
      screen::EchoBackspace(d);
      break;
    case EditorAction::Kind::ReopenLine: {
      // An empty write there moves the caller's cursor too.
      const auto row = static_cast<int16_t>(std::max(1, d.Cursor.CursorRow - 1));
      screen::PrintCoded(d, std::string_view(),
                         {.Foreground = 15, .Background = 0, .Row = row, .Column = action.Column});
      break;
    }
  }
}

void Finish(DoorContext& d, const LineEditor& editor) {
  if (d.Input.NoNewLineOnce == 1)
    d.Input.NoNewLineOnce = 0;
  else
    screen::NewLines(d, 1);
  d.Input.KeyBuffer = Reply(editor);
}

// The door-wide values of a pass, as the DoorContext has them now.
DoorValues ValuesOf(const DoorContext& d) {
  const bool remote = d.Caller.LocalMode == 0;
  return {.IdleSince = d.Time.IdleSince,
          .KeyboardTimeout = d.Time.KeyboardTimeout,
          .HeldRemote = d.Input.HeldRemote,
          .LastKeyCode = d.Input.LastKeyCode,
          .MinutesRemaining = d.Caller.MinutesRemaining,
          .ResetIdleSince = d.Time.ResetIdleSince,
          .ResetWindowDone = d.Time.ResetWindowDone,
          .Remote = remote,
          .FossilMode = d.Startup.FossilMode == 1,
          .LinkResets = LinkResetApplies(d),
          .CarrierPolled = remote && d.Io.Link.HasModemLines,
          .EntryMinute = d.Startup.EntryMinute,
          .Cursor = d.Cursor};
}

void PutBack(DoorContext& d, const DoorValues& w) {
  d.Time.IdleSince = w.IdleSince;
  d.Time.KeyboardTimeout = w.KeyboardTimeout;
  d.Input.HeldRemote = w.HeldRemote;
  d.Input.LastKeyCode = w.LastKeyCode;
}

// What a pass looks at, read before any of it is carried out: the clock, once; the
// carrier and the caller's character; the local key.
PassRead ReadForPass(DoorContext& d, const Woken& woke) {
  PassRead read{.Clock = platform::ReadClock(d.Io.Clock), .Woke = woke};
  if (d.Caller.LocalMode == 0) {
    callerlink::Link& link = d.Io.Link;
    const bool watched = d.Time.CarrierWatch == 1;
    // The link is read when the wait found it readable (a hang-up makes it so); otherwise
    // only what it already knows and a modem line's carrier are looked at.
    read.CarrierGone =
        callerlink::NoCarrier(link, woke.Link) != 0 || (link.CarrierEvent && watched);
    if (!read.CarrierGone && d.Input.HeldRemote == 0) {
      // What the link holds is taken from there (a flooding caller costs no read for
      // every character).
      if (!link.Received.empty() && callerlink::CharWaiting(link) != 0) {
        read.HasCallerChar = true;
        read.CallerChar = static_cast<unsigned char>(link.Received.front());
      }
      read.GoneAtRead = link.HungUp || (link.CarrierEvent && watched);
    }
  }
  // The sysop terminal is read when the wait found it readable; keys the monitor queued
  // and an Esc whose wait is over are taken either way.
  platform::KeyDecoder& keys = d.Io.Console.Keys;
  if (woke.Console)
    platform::PollConsoleInput(d.Io.Console, read.Clock.Ms);
  else
    platform::ExpireKeys(keys, read.Clock.Ms);
  if (!keys.Keys.empty()) read.LocalKey = keys.Keys.front();
  return read;
}

// The hot key of the local key, carried out; false when it ends the prompt (Esc during
// a chat). A chat or shell saves the half-typed line with the call and gives it back.
bool CarryOutHotKey(DoorContext& d, LineEditor& editor) {
  d.Input.KeyBuffer = std::move(editor.Line);
  if (ApplyHotKey(d)) return false;
  GiveLineBack(editor, std::move(d.Input.KeyBuffer));
  d.Input.KeyBuffer.clear();
  return true;
}

// One action of the pass; false when the prompt is over and InputLine returns.
bool CarryOut(DoorContext& d, const InputArgs& args, InputLoop& loop, const PassAction& action) {
  using Kind = PassAction::Kind;
  switch (action.What) {
    case Kind::Watches:
      CarryOutWatches(d, action.Watch);
      break;
    case Kind::RefreshBar:
      dropfiles::AccountTime(d.Caller, d.Startup.EntryMinute, action.Minute);
      screen::DrawStatusLine(d, action.Minute);
      break;
    case Kind::TakeSignal: {
      const platform::SignalSeen signal = platform::TakeSignal(d.Io.Signals);
      if (signal == platform::SignalSeen::HangUp || signal == platform::SignalSeen::Terminate)
        CarrierLost(d);
      break;
    }
    case Kind::CarrierLost:
      CarrierLost(d);  // never returns
    case Kind::TakeKeys:
      if (action.Caller) callerlink::ReadChar(d.Io.Link);
      if (action.Local) platform::TakeKey(d.Io.Console.Keys);
      break;
    case Kind::HoldOutput:
      screen::HoldCallerOutput(d);
      break;
    case Kind::Edit:
      CarryOutEdit(d, args, action.Edit);
      break;
    case Kind::Finish:
      Finish(d, loop.Editor);
      return false;
    case Kind::HotKey:
      return CarryOutHotKey(d, loop.Editor);
    case Kind::TimeUp:
      d.Input.KeyBuffer = "-1";
      return false;
  }
  return true;
}

bool CarryOutAll(DoorContext& d, const InputArgs& args, InputLoop& loop, const PassDecision& pass) {
  for (const PassAction& action : pass.Actions)
    if (!CarryOut(d, args, loop, action)) return false;
  return true;
}

// Something waits to be taken: what the sysop's keyboard queued, the caller's character
// held back, or what the link has read already.
bool InputWaiting(const DoorContext& d) {
  return !d.Io.Console.Keys.Keys.empty() ||
         (d.Caller.LocalMode == 0 && (d.Input.HeldRemote != 0 || !d.Io.Link.Received.empty()));
}

// The sleep between passes, until the next pass is due (when a watch next acts), the Esc
// key's deadline or the monitor's, or until the link, the sysop terminal, the monitor or
// a signal has something. With input already waiting there is no sleep, only a look at
// what else is readable. Each of them is read by the pass that follows, so none stays
// readable: a sysop terminal whose input has ended is no longer waited on
// (ConsoleWaitFd), and the link is always watched.
Woken WaitForInput(DoorContext& d, int64_t next_pass_ms) {
  platform::Clock& clock = d.Io.Clock;
  const int link_fd = d.Caller.LocalMode == 0 ? callerlink::PollFd(d.Io.Link) : -1;
  // The monitor's socket is never readable without news (ServiceMonitor takes it all).
  const int monitor_fd = MonitorPollFd(d);
  const int console_fd = platform::ConsoleWaitFd(d.Io.Console);
  const int signal_fd = d.Io.Signals.Fd.Get();
  uint32_t ready = 0;
  if (InputWaiting(d)) {
    ready = platform::WaitReady(clock, {link_fd, console_fd, monitor_fd, signal_fd}, 0);
  } else {
    screen::SendHeldOutput(d);  // all that the keys made the door say, in one write
    TellMonitorWaiting(d);
    // A real poll() may end in the last millisecond before the second turns.
    int64_t until = next_pass_ms + (clock.Manual ? 0 : 1);
    for (const int64_t deadline :
         {platform::KeyDeadlineMs(d.Io.Console.Keys), monitor::MonitorDeadlineMs(d.Monitor)})
      if (deadline >= 0) until = std::min(until, deadline);
    ready = platform::WaitReadyUntil(clock, {link_fd, console_fd, monitor_fd, signal_fd}, until);
  }
  if (ready != 0) ++d.Input.Wakes;
  // A wait that ran out serves the monitor, whose own deadlines may be due.
  return {.Link = (ready & 1) != 0,
          .Console = (ready & 2) != 0,
          .Monitor = (ready & 4) != 0 || ready == 0,
          .Signals = (ready & 8) != 0};
}

}  // namespace

void InputLine(DoorContext& d, const InputArgs& args) {
  // Entry
  if (d.Caller.LocalDisplay == -1) {
    d.Io.Console.Model.CursorVisible = true;
    platform::RefreshConsole(d.Io.Console);
  }
  d.Input.KeyBuffer.clear();
  const int32_t start_second = platform::SecondsOfDay(d.Io.Clock);
  d.Time.IdleSince = start_second;
  screen::PrintCoded(d, std::string_view(args.Prompt),
                     {.Foreground = args.PromptForeground,
                      .Background = args.PromptBackground,
                      .Row = args.PromptRow,
                      .Column = args.PromptColumn,
                      .ColorCodes = 1});
  // The reply begins where the prompt ended: a reopened first line ends there + its length.
  InputLoop loop{.Editor = {.Args = {.MaxLength = args.MaxLength,
                                     .ReturnWhenFull = args.ReturnWhenFull,
                                     .Echo = args.Echo,
                                     .StartColumn = d.Cursor.CursorCol}},
                 .TimeLimit = args.TimeLimit,
                 .PromptStart = start_second};

  for (Woken woke;;) {  // the first pass looks at everything
    ++d.Input.Passes;
    if (woke.Monitor) ServiceMonitor(d);  // the sysop monitor's keys join the local keyboard's
    const PassRead read = ReadForPass(d, woke);
    DoorValues values = ValuesOf(d);
    PassDecision pass = DecidePass(loop, values, read, d.Caller);
    PutBack(d, values);
    if (!CarryOutAll(d, args, loop, pass)) return;
    if (pass.AfterHotKey) {
      pass = PassAfterHotKey(loop, ValuesOf(d), read.Clock.Second, platform::ReadClock(d.Io.Clock));
      if (!CarryOutAll(d, args, loop, pass)) return;
    }
    // The prompt goes on: the wait for what comes, or for the second a watch acts in.
    woke = WaitForInput(d, pass.NextPassMs);
  }
}

}  // namespace door
