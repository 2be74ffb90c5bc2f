// The watches of a call: keyboard idleness, the caller's minutes, the idle link reset
// and the carrier.
#include "door/input/time_checks.h"

#include <cstdint>
#include <string>

#include "context/error_lines.h"
#include "door/caller_wait.h"
#include "door/leave_door.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/console/screen_model.h"
#include "platform/exits.h"
#include "platform/numbers.h"
#include "screen/local_screen.h"
#include "screen/print_coded.h"

namespace door {

namespace {

// Stretches of CheckTime, for the error log.
constexpr int16_t kLineIdle = lines::kCheckTime;
constexpr int16_t kLineTimeout = lines::kCheckTime + 2;
constexpr int16_t kLineExpired = lines::kCheckTime + 4;
constexpr int16_t kLineCursor = lines::kCheckTime + 6;
constexpr int16_t kLineReset = lines::kCheckTime + 8;
constexpr int16_t kLineResetCarrier = lines::kCheckTime + 10;

constexpr screen::PrintArgs kAlarm{
    .Foreground = 12, .Background = 0, .Beep = 1, .NewLine = 1, .Center = 1};

// The idle reset: the port settings re-applied in place and the carrier tested. The
// descriptor is never closed: on Linux that would hang up a modem, and a socket or the
// standard streams could not be opened again.
void ResetLink(DoorContext& d) {
  d.Time.CarrierWatch = 0;
  platform::AtErrorLine(kLineReset, [&] { callerlink::ReapplySettings(d.Io.Link); });
  platform::AtErrorLine(kLineResetCarrier, [&] {
    if (callerlink::NoCarrier(d.Io.Link) != 0) CarrierLost(d);
  });
  d.Time.CarrierWatch = 1;
  d.Caller.LocalMode = 0;
}

bool IsLocalBaud(const std::string& baud_text) {
  return platform::UpperCase(platform::Trim(baud_text)) == "LOCAL";
}

}  // namespace

int8_t ResetWindowDone(const DoorContext& d) {
  return WindowDoneFor(d.Time.IdleSince, d.Time.ResetIdleSince, d.Time.ResetWindowDone);
}

bool LinkResetApplies(const DoorContext& d) {
  return d.Io.Link.Open && (d.Caller.LocalMode == 0 || !IsLocalBaud(d.Caller.BaudText));
}

void CarryOutWatches(DoorContext& d, const WatchStep& step) {
  if (step.Ends == WatchStep::End::KeyboardTimeout) {
    platform::AtErrorLine(kLineTimeout, [&] {
      screen::NewLines(d, 2);
      screen::PrintCoded(d, TimeoutMessage(step.KeyboardTimeout), kAlarm);
      // The caller's hang-up or the BBS ending the call during the pause: as a lost
      // carrier, at once. (The wait sends what is held first.)
      WatchedDelay(d, 3, false);
    });
    if (CallerGone(d)) CarrierLost(d);
    LeaveDoor(d, "Y", CallEnd::KeyboardTimeout);
  }

  if (step.Ends == WatchStep::End::TimeExpired) {
    platform::AtErrorLine(kLineExpired, [&] {
      screen::NewLines(d, 1);
      screen::PrintCoded(d, std::string_view("Sorry, but your time has expired!"), kAlarm);
    });
    LeaveDoor(d, "Y", CallEnd::TimeUsedUp);
  }

  platform::AtErrorLine(kLineCursor, [&] {
    // With the local display off the local screen stays blank and its cursor hidden.
    screen::PlaceLocalCursor(d);
  });

  // A window only where the reset applies (LinkResetApplies): a local call has no link.
  if (step.ResetWindow != 0) {
    ResetLink(d);
    d.Time.ResetIdleSince = step.IdleSince;
    d.Time.ResetWindowDone = step.ResetWindow;
  }
}

void CheckTime(DoorContext& d, int32_t& IdleSince) {
  const WatchStep step = platform::AtErrorLine(kLineIdle, [&] {
    return CheckWatches({.Now = platform::SecondsOfDay(d.Io.Clock),
                         .IdleSince = IdleSince,
                         .KeyboardTimeout = d.Time.KeyboardTimeout,
                         .MinutesRemaining = d.Caller.MinutesRemaining,
                         .LinkResets = LinkResetApplies(d)});
  });
  IdleSince = step.IdleSince;
  d.Time.KeyboardTimeout = step.KeyboardTimeout;
  CarryOutWatches(d, step);
}

void CarrierLost(DoorContext& d) {
  // Nothing more goes to a caller who is gone, and the watch cannot fire again.
  d.Time.CarrierWatch = 0;
  d.Caller.LocalMode = 1;
  if (d.Caller.LocalDisplay == -1) {
    screen::ClearScreen(d, 0);
    screen::PrintCoded(d, std::string_view("Carrier lost ..."),
                       {.Foreground = 12, .Background = 0, .Row = 10, .Column = 20});
    screen::PrintCoded(d, " Loading " + d.Caller.BbsName,
                       {.Foreground = 11, .Background = 0, .NewLine = 1});
  }
  LeaveDoor(d, "N", CallEnd::CarrierLost);
}

}  // namespace door
