#include "door/input_pass.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "context/time_accounting.h"
#include "door/input_line.h"
#include "door/next_pass.h"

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

}  // namespace

PassDecision DecidePass(InputLoop& loop, DoorValues& w, const PassRead& read,
                        const dropfiles::CallerRecord& caller) {
  PassDecision out;
  auto add = [&out](PassAction action) { out.Actions.push_back(std::move(action)); };
  const int32_t now = read.Clock.Second;

  // 1. the watches
  const WatchStep watch = CheckWatches({.Now = now,
                                        .IdleSince = w.IdleSince,
                                        .KeyboardTimeout = w.KeyboardTimeout,
                                        .MinutesRemaining = w.MinutesRemaining,
                                        .LinkResets = w.LinkResets});
  w.IdleSince = watch.IdleSince;
  w.KeyboardTimeout = watch.KeyboardTimeout;
  add({.What = Kind::Watches, .Watch = watch});
  if (watch.Ends != WatchStep::End::None) return out;
  if (watch.ResetWindow != 0) {
    w.ResetIdleSince = watch.IdleSince;
    w.ResetWindowDone = watch.ResetWindow;
  }

  // 2. the status bar every 30 seconds, once in that second
  if (now % 30 == 0 && now != loop.DrawnSecond) {
    const auto minute = static_cast<int16_t>(now / 60);
    add({.What = Kind::RefreshBar, .Minute = minute});
    w.MinutesRemaining = dropfiles::ComputeTimes(caller, w.EntryMinute, minute).MinutesRemaining;
    loop.DrawnSecond = now;
    loop.BarMinute = minute;
  }

  // 3. the carrier; a hang-up or termination signal counts as a carrier gone
  if (read.Woke.Signals) add({.What = Kind::TakeSignal});
  if (w.Remote && read.CarrierGone) {
    add({.What = Kind::CarrierLost});
    return out;
  }

  // 4. the caller's character (0: none)
  int16_t remote = 0;
  bool takes_caller = false;
  if (w.Remote) {
    if (w.HeldRemote != 0) {
      remote = w.HeldRemote;
      w.HeldRemote = 0;
    } else {
      if (read.GoneAtRead) {
        add({.What = Kind::CarrierLost});
        return out;
      }
      takes_caller = read.HasCallerChar;
      if (takes_caller) remote = read.CallerChar;
    }
    if (w.FossilMode && remote == '*') {
      remote = 0;  // the FOSSIL kit's own marker never reaches the line
    } else {
      const char ch = static_cast<char>(remote);
      w.LastKeyCode = KeyCodeOf(std::string_view(&ch, 1));
    }
  }

  // 5. the local key
  const std::string& local = read.LocalKey;
  if (takes_caller || !local.empty())
    add({.What = Kind::TakeKeys, .Caller = takes_caller, .Local = !local.empty()});
  if (!local.empty() || remote != 0) {
    loop.BarMinute = -1;
    add({.What = Kind::HoldOutput});
  }
  // Both at once: the local key goes first, the caller's character waits one pass.
  if (!local.empty() && remote != 0) {
    w.HeldRemote = remote;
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
    EditorStep step = FeedKey(loop.Editor, key, w.Cursor);
    if (step.Typed) w.IdleSince = now;
    for (EditorAction& action : step.Actions) add({.What = Kind::Edit, .Edit = std::move(action)});
    if (step.Finished) {
      add({.What = Kind::Finish});
      return out;
    }
  }

  // 7. the hot keys of the local keyboard
  if (!local.empty()) {
    w.IdleSince = now;
    w.LastKeyCode = KeyCodeOf(local);
    add({.What = Kind::HotKey});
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
