// SysopChat (F10): the sysop and the caller type into one screen; the minutes of the
// chat are given back to the caller.
#include <algorithm>
#include <cstdint>
#include <string>

#include "door/input/input_line.h"
#include "door/sysop.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/console/screen_model.h"
#include "screen/cursor.h"
#include "screen/local_screen.h"
#include "screen/print_coded.h"
#include "screen/status_line.h"

namespace door {

namespace {

constexpr int16_t kMinutesPerDay = 1440;

std::string HourMinute(const platform::Clock& clock) {
  return platform::ClockText(clock).substr(0, 5);
}

}  // namespace

void SysopChat(DoorContext& d) {
  // 1-2: the chat is always shown locally.
  const int16_t saved_display = d.Caller.LocalDisplay;
  d.Caller.LocalDisplay = -1;
  const SavedCall saved = SaveCall(d);

  // 3-4
  screen::ClearScreen(d, 0);
  screen::ApplyLocalDisplay(d);  // shown from the cleared screen on
  screen::PrintCoded(d, "Sysop CHAT active at " + HourMinute(d.Io.Clock),
                     {.Foreground = 15, .Background = 0, .NewLine = 1});
  const int16_t start_minute = platform::MinuteOfDay(d.Io.Clock);
  d.Input.ChatActive = 1;
  screen::SetCursor(d, {3, 1});

  // 5: line after line until the sysop's Esc.
  for (;;) {
    screen::PlaceLocalCursor(d);
    if (d.Input.KeyBuffer == "\x1b") break;
    InputLine(d, {.MaxLength = 0,
                  .TimeLimit = 0,
                  .EchoForeground = 10,
                  .EchoBackground = 0,
                  .ReturnWhenFull = 1,
                  .Prompt = "",
                  .PromptForeground = 11,
                  .PromptBackground = 0,
                  .Echo = 1});
  }

  // 6
  d.Input.KeyBuffer.clear();
  screen::NewLines(d, 2);
  screen::PrintCoded(d, "Sysop CHAT ended at " + HourMinute(d.Io.Clock),
                     {.Foreground = 15, .Background = 0, .NewLine = 1});

  // 7: the chat does not count against the caller's time (one midnight allowed for).
  int chat_minutes = platform::MinuteOfDay(d.Io.Clock) - start_minute;
  if (chat_minutes < 0) chat_minutes += kMinutesPerDay;
  d.Caller.TimeAdjust = static_cast<int16_t>(std::max(-32768, d.Caller.TimeAdjust - chat_minutes));
  screen::UpdateTimeAccounting(d);
  screen::DrawStatusLine(d);

  // 8
  d.Input.ChatActive = 0;
  d.Caller.LocalDisplay = saved_display;
  screen::ApplyLocalDisplay(d);

  // 9
  ReturnToCall(d, saved);
}

}  // namespace door
