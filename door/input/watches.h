// The rules of the watches that keep a call within its bounds, decided without I/O on
// the clock of one day: the keyboard time-out, the caller's minutes, and the idle link
// reset's windows. CheckTime and the input loop's pass carry out what they find.
#pragma once
#include <cstdint>
#include <string>

namespace door {

inline constexpr int32_t kSecondsPerDay = 86400;

// Seconds from since to now on the clock of one day; a difference below 0 means that
// midnight passed, and 86,400 is added.
int32_t ElapsedSeconds(int32_t now, int32_t since);
// The keyboard time-out in force: a value below 60 counts as 300.
int16_t KeyboardTimeoutInForce(int16_t keyboard_timeout);
// The caller's time is used up: fewer than 2 minutes remaining.
bool TimeUsedUp(int16_t minutes_remaining);
// "Keyboard timeout after 5.0 minutes . . ." for 300 seconds.
std::string TimeoutMessage(int16_t keyboard_timeout);

// The idle link reset's windows of idle seconds, both ends included.
struct ResetWindow {
  int8_t Number;
  int32_t First, Last;
};
inline constexpr ResetWindow kResetWindows[] = {{1, 50, 55}, {2, 110, 115}};
// The number of the window idle_seconds fall in; 0: none.
int8_t ResetWindowOf(int32_t idle_seconds);
// The window that a pass of the idle count from idle_since has already reset in: the one
// recorded, when it was recorded for that count (reset_idle_since); 0: none.
int8_t WindowDoneFor(int32_t idle_since, int32_t reset_idle_since, int8_t reset_window_done);

// What CheckTime looks at.
struct WatchFacts {
  int32_t Now = 0;  // SecondsOfDay
  int32_t IdleSince = 0;
  int16_t KeyboardTimeout = 0;
  int16_t MinutesRemaining = 0;  // as last accounted
  bool LinkResets = false;       // the idle link reset applies to this call
};

// What it finds, in the order it acts on it.
struct WatchStep {
  int32_t IdleSince = 0;        // a value below 1 starts again at Now
  int16_t KeyboardTimeout = 0;  // the one in force, which CheckTime keeps
  enum class End : uint8_t {
    None,
    KeyboardTimeout,  // idle longer than the time-out
    TimeExpired,      // fewer than 2 minutes remaining
  };
  End Ends = End::None;
  int8_t ResetWindow = 0;  // the window the idle link reset acts in; 0: none
  bool operator==(const WatchStep&) const = default;
};

WatchStep CheckWatches(const WatchFacts& facts);

}  // namespace door
