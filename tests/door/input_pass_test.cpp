// The input loop's pass on its own: what it read and the door's values in, its actions
// and the next pass out, on a manual clock.
#include "door/input/input_pass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context/time_accounting.h"
#include "platform/clock.h"

namespace door {
namespace {

using Kind = PassAction::Kind;

std::string ClockOf(const platform::Clock& clock) { return platform::ClockText(clock); }

// The actions as text, then when the next pass is due, in ms from the reading.
std::string Script(const PassDecision& pass, const platform::ClockReading& at) {
  std::string script;
  auto put = [&script](const std::string& piece) {
    if (!script.empty()) script += " | ";
    script += piece;
  };
  for (const PassAction& a : pass.Actions) {
    switch (a.What) {
      case Kind::Watches:
        if (a.Watch.Ends == WatchStep::End::KeyboardTimeout) put("time-out");
        if (a.Watch.Ends == WatchStep::End::TimeExpired) put("expired");
        if (a.Watch.ResetWindow != 0) put("reset " + std::to_string(a.Watch.ResetWindow));
        break;
      case Kind::RefreshBar:
        put("bar");
        break;
      case Kind::TakeSignal:
        put("signal");
        break;
      case Kind::CarrierLost:
        put("carrier lost");
        break;
      case Kind::TakeKeys:
        put(std::string("take") + (a.Caller ? " caller" : "") + (a.Local ? " local" : ""));
        break;
      case Kind::HoldOutput:
        put("hold");
        break;
      case Kind::Edit:
        put(a.Edit.What == EditorAction::Kind::Show ? "show " + a.Edit.Text : "edit");
        break;
      case Kind::Finish:
        put("finish");
        break;
      case Kind::HotKey:
        put("hot key");
        break;
      case Kind::TimeUp:
        put("time up");
        break;
    }
  }
  const bool goes_on = !pass.Actions.empty() && pass.Actions.back().What != Kind::TimeUp &&
                       pass.Actions.back().What != Kind::Finish && !pass.AfterHotKey &&
                       pass.Actions.back().What != Kind::CarrierLost &&
                       pass.Actions.back().Watch.Ends == WatchStep::End::None;
  if (goes_on) put("next in " + std::to_string(pass.NextPassMs - at.Ms));
  return script;
}

// A door at an idle prompt, as InputLine holds it: the caller record and the door's
// values, which the pass's actions change as the shell carries them out.
struct IdleDoor {
  platform::Clock Clock;
  dropfiles::CallerRecord Caller;
  int16_t EntryMinute = 0;
  int32_t IdleSince = 0;
  int16_t KeyboardTimeout = 300;
  int32_t ResetIdleSince = 0;
  int8_t ResetWindowDone = 0;
  bool LinkResets = true;
  InputLoop Loop;

  DoorValues Values() const {
    return {.IdleSince = IdleSince,
            .KeyboardTimeout = KeyboardTimeout,
            .MinutesRemaining = Caller.MinutesRemaining,
            .ResetIdleSince = ResetIdleSince,
            .ResetWindowDone = ResetWindowDone,
            .Remote = true,
            .LinkResets = LinkResets,
            .EntryMinute = EntryMinute};
  }
};

struct IdleCase {
  std::string What;
  int Hour, Minute, Second;  // the prompt's start
  int16_t KeyboardTimeout = 300;
  int32_t TimeLimit = 0;
  int16_t MinutesLeft = 60;
  bool LinkResets = true;
  std::vector<std::string> Passes;  // each pass: its clock and what it did
};

// The passes of a prompt at which nothing arrives: each decided on the clock's reading,
// its actions carried out on the door's values as the shell does (the idle reset's
// window recorded, the accounting of a refresh), the clock then moved on to the next
// pass. Stops at the end of the call or the prompt, or after `most` passes.
std::vector<std::string> IdlePasses(const IdleCase& c, size_t most) {
  IdleDoor door;
  door.Clock = platform::ManualClock(2026, 12, 22, c.Hour, c.Minute, c.Second);
  door.EntryMinute = platform::MinuteOfDay(door.Clock);
  door.Caller.MinutesLeft = c.MinutesLeft;
  dropfiles::AccountTime(door.Caller, door.EntryMinute, door.EntryMinute);
  door.KeyboardTimeout = c.KeyboardTimeout;
  door.LinkResets = c.LinkResets;
  door.IdleSince = platform::SecondsOfDay(door.Clock);
  door.Loop = {.TimeLimit = c.TimeLimit, .PromptStart = door.IdleSince};

  std::vector<std::string> passes;
  while (passes.size() < most) {
    const platform::ClockReading at = platform::ReadClock(door.Clock);
    const PassRead read{.Clock = at, .Woke = {.Signals = false}};
    DoorValues values = door.Values();
    const PassDecision pass = DecidePass(door.Loop, values, read, door.Caller);
    door.IdleSince = values.IdleSince;
    door.KeyboardTimeout = values.KeyboardTimeout;
    std::string script = Script(pass, at);
    const size_t next = script.find("next in ");
    if (next != std::string::npos) script.erase(next == 0 ? 0 : next - 3);
    passes.push_back(ClockOf(door.Clock) + (script.empty() ? "" : " " + script));
    bool over = false;
    for (const PassAction& a : pass.Actions) {
      if (a.What == Kind::Watches && a.Watch.ResetWindow != 0) {
        door.ResetIdleSince = a.Watch.IdleSince;
        door.ResetWindowDone = a.Watch.ResetWindow;
      }
      if (a.What == Kind::RefreshBar)
        dropfiles::AccountTime(door.Caller, door.EntryMinute, a.Minute);
      over = over || a.What == Kind::TimeUp || a.Watch.Ends != WatchStep::End::None;
    }
    if (over) break;
    EXPECT_GT(pass.NextPassMs, at.Ms) << passes.back();
    platform::AdvanceClock(door.Clock, pass.NextPassMs - at.Ms);
  }
  return passes;
}

// Each watch's deadline, on the clock of one day: the loop wakes only in the seconds in
// which one acts, and acts in each of them once.
TEST(DecidePass, AnIdlePromptWakesOnlyWhenAWatchActs) {
  const std::vector<IdleCase> cases = {
      {.What = "keyboard time-out, the idle link reset once in each window",
       .Hour = 10,
       .Minute = 0,
       .Second = 0,
       .Passes = {"10:00:00 bar", "10:00:50 reset 1", "10:01:00 bar", "10:01:50 reset 2",
                  "10:02:00 bar", "10:03:00 bar", "10:04:00 bar", "10:05:00 bar",
                  "10:05:01 time-out"}},
      {.What = "no link to reset; a time-out below 60 counts as 300",
       .Hour = 10,
       .Minute = 0,
       .Second = 7,
       .KeyboardTimeout = 45,
       .LinkResets = false,
       .Passes = {"10:00:07", "10:00:30 bar", "10:01:00 bar", "10:02:00 bar", "10:03:00 bar",
                  "10:04:00 bar", "10:05:00 bar", "10:05:08 time-out"}},
      {.What = "the keyboard time-out across midnight",
       .Hour = 23,
       .Minute = 58,
       .Second = 0,
       .KeyboardTimeout = 120,
       .LinkResets = false,
       .Passes = {"23:58:00 bar", "23:59:00 bar", "00:00:00 bar", "00:00:01 time-out"}},
      {.What = "the idle link reset's windows across midnight",
       .Hour = 23,
       .Minute = 59,
       .Second = 30,
       .KeyboardTimeout = 15000,
       .Passes = {"23:59:30 bar", "00:00:00 bar", "00:00:20 reset 1", "00:01:00 bar",
                  "00:01:20 reset 2", "00:02:00 bar", "00:03:00 bar"}},
      {.What = "the prompt's time limit",
       .Hour = 10,
       .Minute = 0,
       .Second = 0,
       .TimeLimit = 10,
       .Passes = {"10:00:00 bar", "10:00:11 time up"}},
      {.What = "a negative time limit counts as its absolute value",
       .Hour = 10,
       .Minute = 0,
       .Second = 0,
       .TimeLimit = -10,
       .Passes = {"10:00:00 bar", "10:00:11 time up"}},
      {.What = "the time limit across midnight, the half minute at 00:00:00",
       .Hour = 23,
       .Minute = 59,
       .Second = 50,
       .TimeLimit = 15,
       .Passes = {"23:59:50", "00:00:00 bar", "00:00:06 time up"}},
      // The refresh counts the minutes; the expiry acts at the pass after.
      {.What = "the caller's minutes run out",
       .Hour = 10,
       .Minute = 0,
       .Second = 0,
       .KeyboardTimeout = 15000,
       .MinutesLeft = 3,
       .LinkResets = false,
       .Passes = {"10:00:00 bar", "10:01:00 bar", "10:02:00 bar", "10:02:01 expired"}},
      {.What = "the caller's minutes across midnight",
       .Hour = 23,
       .Minute = 59,
       .Second = 0,
       .KeyboardTimeout = 15000,
       .MinutesLeft = 3,
       .LinkResets = false,
       .Passes = {"23:59:00 bar", "00:00:00 bar", "00:01:00 bar", "00:01:01 expired"}},
  };
  for (const IdleCase& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(IdlePasses(c, c.Passes.size()), c.Passes);
  }
}

// One pass with something read: the steps' order, what ends a pass early, and what is
// taken from the queues.
TEST(DecidePass, StepsInOrder) {
  struct Case {
    std::string What;
    PassRead Read;
    int16_t HeldRemote = 0;
    int32_t IdleFor = 0;  // seconds since the last key
    std::string Script;
    int16_t HeldAfter = 0;
  };
  // 10:00:10.250: no refresh is due; the next pass at the half minute, 19,750 ms on.
  platform::Clock clock = platform::ManualClock(2026, 12, 22, 10, 0, 10);
  platform::AdvanceClock(clock, 250);
  const platform::ClockReading at = platform::ReadClock(clock);
  const auto read = [&at](PassRead r) {
    r.Clock = at;
    return r;
  };
  const Woken nothing{.Link = false, .Console = false, .Monitor = false, .Signals = false};
  const std::vector<Case> cases = {
      {"nothing: the next pass at the half minute", read({.Woke = nothing}), 0, 0, "next in 19750"},
      {"the caller types", read({.Woke = nothing, .HasCallerChar = true, .CallerChar = 'a'}), 0, 0,
       "take caller | hold | show a | next in 19750"},
      {"ENTER finishes", read({.Woke = nothing, .HasCallerChar = true, .CallerChar = '\r'}), 0, 0,
       "take caller | hold | finish"},
      {"a local key and the caller's character at once: the local key first",
       read({.Woke = nothing, .HasCallerChar = true, .CallerChar = 'b', .LocalKey = "a"}), 0, 0,
       "take caller local | hold | show a | hot key", 'b'},
      {"the character held back goes before the link's",
       read({.Woke = nothing, .HasCallerChar = true, .CallerChar = 'c'}), 'b', 0,
       "hold | show b | next in 19750"},
      {"a local extended key is a hot key, never text",
       read({.Woke = nothing, .LocalKey = std::string("\0\x48", 2)}), 0, 0,
       "take local | hold | hot key"},
      {"a signal woke the wait", read({.Woke = {.Link = false, .Console = false}}), 0, 0,
       "signal | next in 19750"},
      {"the carrier gone: nothing is taken",
       read({.Woke = nothing,
             .CarrierGone = true,
             .HasCallerChar = true,
             .CallerChar = 'a',
             .LocalKey = "x"}),
       0, 0, "carrier lost"},
      {"the hang-up that looking at the link found", read({.Woke = nothing, .GoneAtRead = true}), 0,
       0, "carrier lost"},
      {"the keyboard time-out ends the pass before the keys are taken",
       read({.Woke = nothing, .HasCallerChar = true, .CallerChar = 'a', .LocalKey = "x"}), 0, 301,
       "time-out"},
      {"idle 50 seconds: the link reset, then the keys",
       read({.Woke = nothing, .HasCallerChar = true, .CallerChar = 'a'}), 0, 50,
       "reset 1 | take caller | hold | show a | next in 19750"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    InputLoop loop{.Editor = {.Args = {.Echo = 1}}, .PromptStart = at.Second};
    DoorValues values{.IdleSince = at.Second - c.IdleFor,
                      .KeyboardTimeout = 300,
                      .HeldRemote = c.HeldRemote,
                      .MinutesRemaining = 60,
                      .Remote = true,
                      .LinkResets = true};
    const PassDecision pass = DecidePass(loop, values, c.Read, dropfiles::CallerRecord{});
    EXPECT_EQ(Script(pass, at), c.Script);
    EXPECT_EQ(values.HeldRemote, c.HeldAfter);
    // A key restarts the idle count.
    const bool keyed =
        c.Script.find("show") != std::string::npos || c.Script.find("hot key") != std::string::npos;
    if (keyed) {
      EXPECT_EQ(values.IdleSince, at.Second);
    }
  }
}

TEST(DecidePass, TheFossilMarkerIsTakenAndDropped) {
  const platform::ClockReading at =
      platform::ReadClock(platform::ManualClock(2026, 12, 22, 10, 0, 10));
  for (const bool fossil : {true, false}) {
    SCOPED_TRACE(fossil);
    InputLoop loop{.Editor = {.Args = {.Echo = 1}}, .PromptStart = at.Second};
    DoorValues values{.IdleSince = at.Second,
                      .KeyboardTimeout = 300,
                      .LastKeyCode = 7,
                      .MinutesRemaining = 60,
                      .Remote = true,
                      .FossilMode = fossil};
    const PassRead read{
        .Clock = at, .Woke = {.Signals = false}, .HasCallerChar = true, .CallerChar = '*'};
    const PassDecision pass = DecidePass(loop, values, read, dropfiles::CallerRecord{});
    EXPECT_EQ(Script(pass, at), fossil ? "take caller | next in 20000"
                                       : "take caller | hold | show * | next in 20000");
    EXPECT_EQ(values.LastKeyCode, fossil ? 7 : '*');
  }
}

// After a chat the time limit's base has moved on by the chat's length: the caller
// still has what was left of the limit.
TEST(PassAfterHotKey, TheTimeLimitStopsWhileTheSysopHasTheCall) {
  platform::Clock clock = platform::ManualClock(2026, 12, 22, 23, 59, 55);
  const int32_t prompt = platform::SecondsOfDay(clock);
  InputLoop loop{.TimeLimit = 10, .PromptStart = prompt};
  const DoorValues values{.IdleSince = prompt, .KeyboardTimeout = 15000, .MinutesRemaining = 60};
  platform::AdvanceClock(clock, 8000);  // the hot key at 00:00:03, a chat of 200 seconds
  const int32_t pass_second = platform::SecondsOfDay(clock);
  platform::AdvanceClock(clock, 200 * 1000);
  const platform::ClockReading after = platform::ReadClock(clock);
  const PassDecision pass = PassAfterHotKey(loop, values, pass_second, after);
  EXPECT_EQ(loop.PromptStart, 195);  // 23:59:55 + 200 seconds
  EXPECT_TRUE(pass.Actions.empty());
  EXPECT_EQ(pass.NextPassMs - after.Ms, 3000);  // the limit is passed at 00:03:26
}

}  // namespace
}  // namespace door
