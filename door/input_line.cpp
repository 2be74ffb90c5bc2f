// InputLine: the poll loop that reads the caller and the local keyboard, keeps the
// watches running, feeds the keys to the line editor and carries out what it asks for on
// both screens, and carries out the sysop's hot keys.
#include "door/input_line.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "door/line_editor.h"
#include "door/next_pass.h"
#include "door/node_monitor.h"
#include "door/time_checks.h"
#include "link/link.h"
#include "monitor/monitor.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/screen_model.h"
#include "platform/signals.h"
#include "platform/wait.h"
#include "screen/cursor.h"
#include "screen/output.h"
#include "screen/print_coded.h"
#include "screen/status_line.h"

namespace door {

namespace {

// The editor's actions on both screens.
void CarryOut(DoorContext& d, const InputArgs& args, const std::vector<EditorAction>& actions) {
  for (const EditorAction& action : actions) {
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
        screen::PrintCoded(
            d, std::string_view(),
            {.Foreground = 15, .Background = 0, .Row = row, .Column = action.Column});
        break;
      }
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

// What the sleep before a pass found readable; the pass reads only those. The first pass
// of a prompt looks at everything.
struct Woken {
  bool Link = true, Console = true, Monitor = true, Signals = true;
};

// The sleep between passes. It ends at the second at which a watch next acts
// (SecondsToNextPass), at the Esc key's deadline or the monitor's, or when the link, the
// sysop terminal, the monitor or a signal has something. With input already waiting
// there is no sleep, only a look at what else is readable. Each of them is read by the
// pass that follows, so none stays readable: a sysop terminal whose input has ended is
// no longer waited on (ConsoleWaitFd), and the link is always watched.
// bar_minute is the minute whose figures the status bar shows (-1: not known current).
Woken WaitForInput(DoorContext& d, const IdleWatches& watches, int32_t bar_minute) {
  const bool remote = d.Caller.LocalMode == 0;
  const platform::Clock& clock = d.Io.Clock;
  const int link_fd = remote ? callerlink::PollFd(d.Io.Link) : -1;
  // The monitor's socket is never readable without news (ServiceMonitor takes it all).
  const int monitor_fd = MonitorPollFd(d);
  const int console_fd = platform::ConsoleWaitFd(d.Io.Console);
  const int signal_fd = d.Io.Signals.Fd.Get();

  int64_t timeout = 0;
  // What arrived since this pass read the link is taken by the next pass at once.
  if (d.Io.Console.Keys.Keys.empty() &&
      !(remote && (d.Input.HeldRemote != 0 || !d.Io.Link.Received.empty()))) {
    screen::SendHeldOutput(d);  // all that the keys made the door say, in one write
    // The part of this second first, then the second: a second that turns between the
    // two readings wakes the loop a second early, never late.
    const int64_t into_second = platform::MsIntoSecond(clock);
    IdleWatches at = watches;
    at.Now = platform::SecondsOfDay(clock);
    at.BarCurrent = bar_minute == at.Now / 60;
    timeout =
        int64_t{SecondsToNextPass(at) - 1} * 1000 + 1000 - into_second + (clock.Manual ? 0 : 1);
    const int64_t now_ms = platform::MonotonicMs(clock);
    for (const int64_t deadline :
         {platform::KeyDeadlineMs(d.Io.Console.Keys), monitor::MonitorDeadlineMs(d.Monitor)})
      if (deadline >= 0) timeout = std::min(timeout, std::max<int64_t>(0, deadline - now_ms));
  }
  TellMonitorWaiting(d);
  const uint32_t ready =
      platform::WaitReady(d.Io.Clock, {link_fd, console_fd, monitor_fd, signal_fd}, timeout);
  // A wait that ran out serves the monitor, whose own deadlines may be due.
  return {.Link = (ready & 1) != 0,
          .Console = (ready & 2) != 0,
          .Monitor = (ready & 4) != 0 || ready == 0,
          .Signals = (ready & 8) != 0};
}

// The link is read when the wait found it readable (a hang-up makes it so); otherwise
// only what it already knows and a modem line's carrier are looked at.
void CheckCarrier(DoorContext& d, bool read_link) {
  if (d.Caller.LocalMode != 0) return;
  if (callerlink::NoCarrier(d.Io.Link, read_link) != 0 ||
      (d.Io.Link.CarrierEvent && d.Time.CarrierWatch == 1))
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
  int32_t start_second = platform::SecondsOfDay(d.Io.Clock);
  d.Time.IdleSince = start_second;
  screen::PrintCoded(d, std::string_view(args.Prompt),
                     {.Foreground = args.PromptForeground,
                      .Background = args.PromptBackground,
                      .Row = args.PromptRow,
                      .Column = args.PromptColumn,
                      .ColorCodes = 1});
  // The reply begins where the prompt ended: a reopened first line ends there + its length.
  LineEditor editor{.Args = {.MaxLength = args.MaxLength,
                             .ReturnWhenFull = args.ReturnWhenFull,
                             .Echo = args.Echo,
                             .StartColumn = d.Cursor.CursorCol}};

  int32_t drawn_second = -1;
  // The minute whose figures the status bar shows, while no key has come since it was
  // drawn; -1 otherwise.
  int32_t bar_minute = -1;
  Woken woke;
  for (bool first = true;; first = false) {
    if (!first)
      woke = WaitForInput(d,
                          {.IdleSince = d.Time.IdleSince,
                           .KeyboardTimeout = d.Time.KeyboardTimeout,
                           .MinutesRemaining = d.Caller.MinutesRemaining,
                           .LinkResets = LinkResetApplies(d),
                           .ResetWindowDone = ResetWindowDone(d),
                           .PromptStart = start_second,
                           .TimeLimit = args.TimeLimit,
                           .CarrierPolled = d.Caller.LocalMode == 0 && d.Io.Link.HasModemLines},
                          bar_minute);
    if (woke.Monitor) ServiceMonitor(d);  // the sysop monitor's keys join the local keyboard's

    // 1. the watches
    CheckTime(d, d.Time.IdleSince);
    // The clock, read once for the rest of the pass.
    int32_t now = platform::SecondsOfDay(d.Io.Clock);

    // 2. the status bar every 30 seconds, once in that second (the loop may sleep from
    // one such second to the next: the second drawn is remembered, not a flag)
    if (now % 30 == 0 && now != drawn_second) {
      screen::DrawStatusLine(d);
      drawn_second = now;
      bar_minute = now / 60;
    }

    // 3. the carrier; a hang-up or termination signal counts as a carrier gone
    if (woke.Signals) {
      const platform::SignalSeen signal = platform::TakeSignal(d.Io.Signals);
      if (signal == platform::SignalSeen::HangUp || signal == platform::SignalSeen::Terminate)
        CarrierLost(d);
    }
    CheckCarrier(d, woke.Link);

    // 4. the caller's character (0: none)
    int16_t remote = 0;
    if (d.Caller.LocalMode == 0) {
      if (d.Input.HeldRemote != 0) {
        remote = d.Input.HeldRemote;
        d.Input.HeldRemote = 0;
      } else {
        // Step 3 has read the link when the wait found it readable; what the link holds
        // is taken from there (a flooding caller costs no read for every character).
        if (!d.Io.Link.Received.empty() && callerlink::CharWaiting(d.Io.Link) != 0)
          remote = callerlink::ReadChar(d.Io.Link);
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
    // The sysop terminal is read when the wait found it readable; keys the monitor queued
    // and an Esc whose wait is over are taken either way.
    const int64_t now_ms = platform::MonotonicMs(d.Io.Clock);
    if (woke.Console)
      platform::PollConsoleInput(d.Io.Console, now_ms);
    else
      platform::ExpireKeys(d.Io.Console.Keys, now_ms);
    const std::string local = platform::TakeKey(d.Io.Console.Keys);
    if (!local.empty() || remote != 0) {
      bar_minute = -1;
      screen::HoldCallerOutput(d);
    }
    // Both at once: the local key goes first, the caller's character waits one pass.
    if (!local.empty() && remote != 0) {
      d.Input.HeldRemote = remote;
      remote = 0;
    }

    // 6. editing
    if (!local.empty() || remote != 0) {
      const char caller_char = static_cast<char>(remote);
      const EditorKey key =
          !local.empty()
              ? EditorKey{.Text = local, .Source = KeySource::Local, .Code = KeyCodeOf(local)}
              : EditorKey{.Text = std::string_view(&caller_char, 1),
                          .Source = KeySource::Caller,
                          .Code = remote};
      const EditorStep step = FeedKey(editor, key, d.Cursor);
      if (step.Typed) d.Time.IdleSince = now;
      CarryOut(d, args, step.Actions);
      if (step.Finished) {
        Finish(d, editor);
        return;
      }
    }

    // 7. the hot keys of the local keyboard
    if (!local.empty()) {
      d.Time.IdleSince = now;
      KeyCode(d, local);
      // A chat or shell saves the half-typed line with the call and gives it back.
      d.Input.KeyBuffer = std::move(editor.Line);
      if (ApplyHotKey(d)) return;  // Esc during a chat
      GiveLineBack(editor, std::move(d.Input.KeyBuffer));
      d.Input.KeyBuffer.clear();
      // A chat or shell took the call over: the pass goes on at the time it ended. Its
      // minutes are the sysop's, and the prompt's time limit stops while they last, so
      // that the caller's reply is not lost to them.
      const int32_t after_key = platform::SecondsOfDay(d.Io.Clock);
      start_second = static_cast<int32_t>((start_second + ElapsedSeconds(after_key, now)) % 86400);
      now = after_key;
    }

    // 8. the time limit
    if (args.TimeLimit != 0) {
      const int64_t limit = args.TimeLimit < 0 ? -static_cast<int64_t>(args.TimeLimit)
                                               : static_cast<int64_t>(args.TimeLimit);
      if (ElapsedSeconds(now, start_second) > limit) {
        d.Input.KeyBuffer = "-1";
        return;
      }
    }
  }
}

}  // namespace door
