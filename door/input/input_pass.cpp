#include "door/input/input_pass.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "context/time_accounting.h"
#include "door/input/input_line.h"
#include "door/input/next_pass.h"

namespace door {

namespace {

using Kind = PassAction::Kind;

// The end of a pass that goes on: the prompt's time limit, else the next pass.
PassDecision EndOfPass(const InputLoop& loop, const DoorValues& w, const platform::ClockReading& at,
                       PassDecision out) {
  if (loop.TimeLimit != 0 &&
      ElapsedSeconds(at.Second, loop.PromptStart) > std::llabs(int64_t{loop.TimeLimit})) {
    out.Actions.push_back({.What = Kind::TimeUp});
    return out;
  }
  const int32_t seconds = SecondsToNextPass(
      {.Now = at.Second,
       .IdleSince = w.IdleSince,
       .KeyboardTimeout = w.KeyboardTimeout,
       .MinutesRemaining = w.MinutesRemaining,
       .LinkResets = w.LinkResets,
       .ResetWindowDone = WindowDoneFor(w.IdleSince, w.ResetIdleSince, w.ResetWindowDone),
       .PromptStart = loop.PromptStart,
       .TimeLimit = loop.TimeLimit,
       .BarCurrent = loop.BarMinute == at.Second / 60,
       .CarrierPolled = w.CarrierPolled});
  // The start of that second: the part of this one first, then the whole seconds.
  out.NextPassMs = at.Ms + int64_t{seconds} * 1000 - at.MsIntoSecond;
  return out;
}

void Add(PassDecision& out, PassAction action) { out.Actions.push_back(std::move(action)); }

// 1. CheckTime's findings; false when they end the call.
bool Watch(DoorValues& w, int32_t now, PassDecision& out) {
  const WatchStep watch = CheckWatches({.Now = now,
                                        .IdleSince = w.IdleSince,
                                        .KeyboardTimeout = w.KeyboardTimeout,
                                        .MinutesRemaining = w.MinutesRemaining,
                                        .LinkResets = w.LinkResets});
  w.IdleSince = watch.IdleSince;
  w.KeyboardTimeout = watch.KeyboardTimeout;
  Add(out, {.What = Kind::Watches, .Watch = watch});
  if (watch.Ends != WatchStep::End::None) return false;
  if (watch.ResetWindow != 0) {
    w.ResetIdleSince = watch.IdleSince;
    w.ResetWindowDone = watch.ResetWindow;
  }
  return true;
}

// 2. The status bar every 30 seconds, once in that second.
void RefreshBar(InputLoop& loop, DoorValues& w, int32_t now, const dropfiles::CallerRecord& caller,
                PassDecision& out) {
  if (now % 30 != 0 || now == loop.DrawnSecond) return;
  const auto minute = static_cast<int16_t>(now / 60);
  Add(out, {.What = Kind::RefreshBar, .Minute = minute});
  w.MinutesRemaining = dropfiles::ComputeTimes(caller, w.EntryMinute, minute).MinutesRemaining;
  loop.DrawnSecond = now;
  loop.BarMinute = minute;
}

struct CallerChar {
  int16_t Remote = 0;  // 0: none
  bool Taken = false;  // from the link
  bool Gone = false;   // looking at the link found the caller gone
};

// 4. The caller's character: the one held back from the last pass, else the one at the
// front of what the link holds.
CallerChar CallerCharOf(DoorValues& w, const PassRead& read) {
  CallerChar c;
  if (!w.Remote) return c;
  if (w.HeldRemote != 0) {
    c.Remote = w.HeldRemote;
    w.HeldRemote = 0;
  } else if (read.GoneAtRead) {
    c.Gone = true;
    return c;
  } else if (read.HasCallerChar) {
    c.Taken = true;
    c.Remote = read.CallerChar;
  }
  if (w.FossilMode && c.Remote == '*') {
    c.Remote = 0;  // the FOSSIL kit's own marker never reaches the line
  } else {
    const char ch = static_cast<char>(c.Remote);
    w.LastKeyCode = KeyCodeOf(std::string_view(&ch, 1));
  }
  return c;
}

// 6. The key to the line editor, its actions on both screens; false when the line is
// finished.
bool Edit(InputLoop& loop, DoorValues& w, const std::string& local, int16_t remote, int32_t now,
          PassDecision& out) {
  const char caller_char = static_cast<char>(remote);
  const EditorKey key =
      !local.empty()
          ? EditorKey{.Text = local, .Source = KeySource::Local, .Code = KeyCodeOf(local)}
          : EditorKey{.Text = std::string_view(&caller_char, 1),
                      .Source = KeySource::Caller,
                      .Code = remote};
  EditorStep step = FeedKey(loop.Editor, key, w.Cursor);
  if (step.Typed) w.IdleSince = now;
  for (EditorAction& action : step.Actions)
    Add(out, {.What = Kind::Edit, .Edit = std::move(action)});
  if (!step.Finished) return true;
  Add(out, {.What = Kind::Finish});
  return false;
}

}  // namespace

PassDecision DecidePass(InputLoop& loop, DoorValues& w, const PassRead& read,
                        const dropfiles::CallerRecord& caller) {
  PassDecision out;
  const int32_t now = read.Clock.Second;
  // 1. the watches; 2. the status bar
  if (!Watch(w, now, out)) return out;
  RefreshBar(loop, w, now, caller, out);

  // 3. the carrier; a hang-up or termination signal counts as a carrier gone
  if (read.Woke.Signals) Add(out, {.What = Kind::TakeSignal});
  if (w.Remote && read.CarrierGone) {
    Add(out, {.What = Kind::CarrierLost});
    return out;
  }

  // 4. the caller's character; 5. the local key
  CallerChar caller_char = CallerCharOf(w, read);
  if (caller_char.Gone) {
    Add(out, {.What = Kind::CarrierLost});
    return out;
  }
  const std::string& local = read.LocalKey;
  if (caller_char.Taken || !local.empty())
    Add(out, {.What = Kind::TakeKeys, .Caller = caller_char.Taken, .Local = !local.empty()});
  int16_t remote = caller_char.Remote;
  if (local.empty() && remote == 0) return EndOfPass(loop, w, read.Clock, std::move(out));
  loop.BarMinute = -1;
  Add(out, {.What = Kind::HoldOutput});
  // Both at once: the local key goes first, the caller's character waits one pass.
  if (!local.empty() && remote != 0) {
    w.HeldRemote = remote;
    remote = 0;
  }

  // 6. editing
  if (!Edit(loop, w, local, remote, now, out)) return out;

  // 7. the hot keys of the local keyboard
  if (!local.empty()) {
    w.IdleSince = now;
    w.LastKeyCode = KeyCodeOf(local);
    Add(out, {.What = Kind::HotKey});
    out.AfterHotKey = true;
    return out;
  }

  // 8. the time limit
  return EndOfPass(loop, w, read.Clock, std::move(out));
}

PassDecision PassAfterHotKey(InputLoop& loop, const DoorValues& w, int32_t pass_second,
                             const platform::ClockReading& after) {
  loop.PromptStart =
      (loop.PromptStart + ElapsedSeconds(after.Second, pass_second)) % kSecondsPerDay;
  return EndOfPass(loop, w, after, {});
}

}  // namespace door
