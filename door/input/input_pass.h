// One pass of InputLine's loop, decided without I/O. The shell reads what a pass looks
// at (the clock once, the carrier, the caller's character and the local key at the front
// of their queues), and carries out the actions in their order; the pass keeps the
// loop's own state (the line being typed, the status bar's refresh, the base of the
// prompt's time limit) and changes the door-wide values it is given.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "context/caller_record.h"
#include "context/screen_state.h"
#include "door/input/line_editor.h"
#include "door/input/watches.h"
#include "platform/clock.h"

namespace door {

// What the sleep before a pass found readable: the pass reads only those. The first
// pass of a prompt looks at everything.
struct Woken {
  bool Link = true, Console = true, Monitor = true, Signals = true;
};

// What the shell read for a pass before any of it is carried out. The keys are looked
// at, not taken: the pass takes them at their step (TakeKeys), so that a pass that ends
// before it leaves them queued.
struct PassRead {
  platform::ClockReading Clock{};  // the pass's one reading
  Woken Woke{};
  bool CarrierGone = false;    // the carrier test of a remote call
  bool HasCallerChar = false;  // a character at the front of what the link holds, looked
  int16_t CallerChar = 0;      // at only while none is held back from the last pass
  bool GoneAtRead = false;     // looking at it found the caller gone
  std::string LocalKey{};      // at the front of the local keyboard's queue; "": none
};

// The door-wide values a pass decides on, taken from the DoorContext at its start (the
// chat or shell of the pass before may have changed any of them).
struct DoorValues {
  // The pass changes these; the shell puts them back before it carries out the actions.
  int32_t IdleSince = 0;
  int16_t KeyboardTimeout = 0;
  int16_t HeldRemote = 0;  // the caller's character held back while a local key went first
  int16_t LastKeyCode = 0;
  // Of these the pass keeps its own copy, as carrying out its actions leaves them.
  int16_t MinutesRemaining = 0;  // as last accounted
  int32_t ResetIdleSince = 0;
  int8_t ResetWindowDone = 0;
  // These it only reads.
  bool Remote = false;           // LocalMode 0
  bool FossilMode = false;       // the FOSSIL kit's "*" marker is no character
  bool LinkResets = false;       // the idle link reset applies to this call
  bool CarrierPolled = false;    // the carrier is a modem line, read at every pass
  int16_t EntryMinute = 0;       // of the door, for the accounting at a refresh
  screen::CursorState Cursor{};  // where an echo lands
};

// The loop's own state, from one pass to the next.
struct InputLoop {
  LineEditor Editor{};
  int32_t TimeLimit = 0;    // seconds; 0: none; a negative value counts as its absolute value
  int32_t PromptStart = 0;  // the base of the time limit (SecondsOfDay)
  // The second of the last refresh: the loop may sleep from one half minute to the next,
  // so the second drawn is remembered, not a flag.
  int32_t DrawnSecond = -1;
  // The minute whose figures the status bar shows, while no key has come since it was
  // drawn; -1 otherwise.
  int32_t BarMinute = -1;
};

struct PassAction {
  enum class Kind {
    Watches,      // CheckTime's findings (Watch), carried out as CheckTime does
    RefreshBar,   // the time accounting at Minute, then the status face
    TakeSignal,   // the signal that woke the wait: SIGHUP or SIGTERM is a carrier gone
    CarrierLost,  // ends the call
    TakeKeys,     // the caller's character (Caller) and the local key (Local) taken
    HoldOutput,   // what the door says is held for the caller until the next wait
    Edit,         // the editor's action (Edit) on both screens
    Finish,       // the line end unless NoNewLineOnce, the reply; InputLine returns
    HotKey,       // LastKeyCode's hot key, the line held by the call meanwhile
    TimeUp,       // the prompt's time limit: the reply "-1"; InputLine returns
  };
  Kind What = Kind::Watches;
  WatchStep Watch{};
  int16_t Minute = 0;
  bool Caller = false, Local = false;
  EditorAction Edit{};
  bool operator==(const PassAction&) const = default;
};

struct PassDecision {
  std::vector<PassAction> Actions{};  // in order; one that ends the call ends them
  // The last action is a hot key: the pass ends on the clock after it (PassAfterHotKey).
  bool AfterHotKey = false;
  // While the prompt goes on: when the next pass is due (MonotonicMs), at the second in
  // which a watch next acts, unless something arrives first.
  int64_t NextPassMs = 0;
};

// One pass, in the order of its steps: the watches, the status bar's refresh, the
// carrier, the caller's character, the local key, the editing, the hot key, the time
// limit.
PassDecision DecidePass(InputLoop& loop, DoorValues& values, const PassRead& read,
                        const dropfiles::CallerRecord& caller);
// The end of a pass whose hot key took the call over for a while (a chat, a shell): the
// time limit's base moves on by the time the sysop had the call, so that the caller's
// reply is not lost to it, then the time limit and the next pass as at any pass's end.
PassDecision PassAfterHotKey(InputLoop& loop, const DoorValues& values, int32_t pass_second,
                             const platform::ClockReading& after);

}  // namespace door
