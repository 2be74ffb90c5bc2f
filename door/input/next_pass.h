// When the input loop next has work while nothing arrives: the second of the clock at
// which a watch acts (the status bar, the keyboard time-out, the caller's time, the idle
// link reset, the prompt's time limit). Between those seconds a pass would change
// nothing, so the loop sleeps through them; what arrives wakes it at once regardless.
#pragma once
#include <cstdint>

namespace door {

struct IdleWatches {
  int32_t Now = 0;  // SecondsOfDay of the moment the loop goes to sleep
  int32_t IdleSince = 0;
  int16_t KeyboardTimeout = 0;  // as KeyboardTimeoutInForce counts it
  int16_t MinutesRemaining = 0;
  bool LinkResets = false;  // the idle link reset applies to this call
  // The reset window of this idle count that a pass has already reset in (1: 50-55 idle
  // seconds, 2: 110-115); 0: none. One pass in a window is enough.
  int8_t ResetWindowDone = 0;
  int32_t PromptStart = 0;  // the base of the prompt's time limit
  int32_t TimeLimit = 0;    // seconds; 0: none; a negative value counts as its absolute value
  // The status bar was drawn from this minute's figures and nothing has changed since:
  // its refresh at the half minute would draw the same cells.
  bool BarCurrent = false;
  bool CarrierPolled = false;  // the carrier is a modem line, read at every pass
};

// Seconds from Now to the next second whose pass has work: 1 (the next second) to 60.
int32_t SecondsToNextPass(const IdleWatches& watches);

}  // namespace door
