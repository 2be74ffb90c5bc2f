/*
 * Checks how long an idle prompt may sleep before one of its watches has work to do. Idle() builds
 * a snapshot in which just the status bar is due, a row changes the fields that bring another
 * watch into play, and the loop at the end compares SecondsToNextPass with the seconds worked out
 * by hand. Where several watches are pending, the earliest one sets the answer, so rows move the
 * others out of the way.
 */
#include "door/input/next_pass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace door {
namespace {

// Seconds since midnight, so At(10, 3, 12) is 36192. The count starts again at 0 at midnight,
// which is why some rows have a start time later than Now.
constexpr int32_t At(int h, int m, int s) { return h * 3600 + m * 60 + s; }

// A caller idle at a prompt since 10:00:00 with a keyboard time-out of 15000 seconds and
// plenty of time left: only the status bar has work, at the half minutes.
IdleWatches Idle(int32_t now) {
  // With these values the keyboard time-out would act at 14:10:01, 15001 seconds after 10:00:00,
  // far behind the next half minute in the rows around 10:03. Fields not named here keep the
  // defaults of IdleWatches.
  return {.Now = now,
          .IdleSince = At(10, 0, 0),
          .KeyboardTimeout = 15000,
          .MinutesRemaining = 60,
          .LinkResets = false,
          .PromptStart = At(10, 0, 0)};
}

struct Case {
  std::string What;
  IdleWatches Watches;
  int32_t Seconds;
};

TEST(SecondsToNextPass, SleepsToTheSecondOfTheNextWatchThatActs) {
  // Takes the snapshot by value and returns the changed copy, so a row can be written as one
  // expression.
  auto with = [](IdleWatches w, auto change) {
    change(w);
    return w;
  };
  const std::vector<Case> cases = {
      {"bar not drawn this minute: the next half minute", Idle(At(10, 3, 12)), 18},
      {"bar not drawn, second half: the next minute", Idle(At(10, 3, 42)), 18},
      {"on a half minute itself: the next one", Idle(At(10, 3, 30)), 30},
      {"bar current: its half minute is skipped",
       with(Idle(At(10, 3, 0)), [](IdleWatches& w) { w.BarCurrent = true; }), 60},
      {"bar current at 10:03:31: the next minute",
       with(Idle(At(10, 3, 31)), [](IdleWatches& w) { w.BarCurrent = true; }), 29},
      {"bar current, the minute ends at midnight",
       with(Idle(At(23, 59, 5)),
            [](IdleWatches& w) {
              // Idle since 10:00:00 would be 50345 seconds by now, long past the time-out of
              // 15000. Starting at 23:59:00 leaves the minute's end as the next event, 55 seconds
              // off.
              w.IdleSince = At(23, 59, 0);
              // Without this the half minute at 23:59:30 would come first, after 25 seconds.
              w.BarCurrent = true;
            }),
       55},
      // The keyboard time-out acts when the idle count is greater than the time-out.
      {"time-out 15005: 15006 idle seconds at 14:10:06",
       with(Idle(At(14, 10, 0)),
            [](IdleWatches& w) {
              // The default of 15000 would act at 14:10:01, one second away; five seconds more
              // make it six.
              w.KeyboardTimeout = 15005;
              w.BarCurrent = true;
            }),
       6},
      {"time-out across midnight",
       with(Idle(At(2, 10, 0)),
            [](IdleWatches& w) {
              // From 22:00:05 to 02:10:00 is 7195 seconds before midnight and 7800 after, 14995 in
              // all. The count reaches 15001 six seconds later.
              w.IdleSince = At(22, 0, 5);
              w.BarCurrent = true;
            }),
       6},
      {"time-out below 60 counts as 300",
       with(Idle(At(10, 5, 0)),
            [](IdleWatches& w) {
              // 297 idle seconds at 10:05:00, so a time-out taken as 300 acts at 301, four seconds
              // on.
              w.IdleSince = At(10, 0, 3);
              w.KeyboardTimeout = 45;
              w.BarCurrent = true;
            }),
       4},
      {"time-out 60 is kept",
       with(Idle(At(10, 1, 0)),
            [](IdleWatches& w) {
              w.IdleSince = At(10, 0, 2);
              // The lower bound itself: 58 idle seconds now, 61 needed, so 3. If 60 were raised to
              // 300 as well, the next minute would come first and the answer would be 60.
              w.KeyboardTimeout = 60;
              w.BarCurrent = true;
            }),
       3},
      // The idle link reset acts at 50-55 and 110-115 idle seconds: one pass in a window.
      {"reset window ahead", with(Idle(At(10, 0, 40)), [](IdleWatches& w) { w.LinkResets = true; }),
       10},
      {"inside the window, not reset in yet: the next second",
       with(Idle(At(10, 0, 52)), [](IdleWatches& w) { w.LinkResets = true; }), 1},
      {"inside the window, reset in: no pass until the next minute",
       with(Idle(At(10, 0, 50)),
            [](IdleWatches& w) {
              w.LinkResets = true;
              // Marks the first window as used. The row above, at 52 idle seconds with no mark,
              // has to wake at the next second instead.
              w.ResetWindowDone = 1;
              w.BarCurrent = true;
            }),
       10},
      {"first window reset in, now the second: the next second",
       with(Idle(At(10, 1, 50)),
            [](IdleWatches& w) {
              w.LinkResets = true;
              // A mark for the first window does not cover the second: at 110 idle seconds the
              // reset is due again.
              w.ResetWindowDone = 1;
            }),
       1},
      {"second window reset in: the next minute",
       with(Idle(At(10, 1, 51)),
            [](IdleWatches& w) {
              w.LinkResets = true;
              // Now the second window is marked, so 111 idle seconds ask for nothing and the
              // minute's end is next.
              w.ResetWindowDone = 2;
            }),
       9},
      {"after the first window: the second one",
       with(Idle(At(10, 1, 0)),
            [](IdleWatches& w) {
              // Makes the idle count 55, the last second of the first window. The next second is
              // already outside it, so the wait runs to 110 idle seconds, at 10:01:55.
              w.IdleSince = At(10, 0, 5);
              w.LinkResets = true;
              // Otherwise the bar's half minute at 10:01:30 would cut the wait to 30.
              w.BarCurrent = true;
            }),
       55},
      {"last second of the second window: the next minute",
       with(Idle(At(10, 1, 55)), [](IdleWatches& w) { w.LinkResets = true; }), 5},
      {"no reset for this call", Idle(At(10, 0, 49)), 11},
      // The prompt's time limit acts when the count is greater than the limit.
      {"time limit 10 from 10:00:00: at 10:00:11",
       with(Idle(At(10, 0, 4)), [](IdleWatches& w) { w.TimeLimit = 10; }), 7},
      {"negative time limit counts as its absolute value",
       with(Idle(At(10, 0, 4)), [](IdleWatches& w) { w.TimeLimit = -10; }), 7},
      {"time limit across midnight",
       with(Idle(At(0, 0, 2)),
            [](IdleWatches& w) {
              // Both starts move, because an idle count from 10:00:00 would be past the keyboard
              // time-out. Four seconds have gone at 00:00:02, and a limit of 5 acts at 6, two
              // seconds later.
              w.IdleSince = w.PromptStart = At(23, 59, 58);
              w.TimeLimit = 5;
            }),
       2},
      {"a limit the day's count never exceeds is no deadline",
       with(Idle(At(10, 0, 4)),
            [](IdleWatches& w) {
              // A count within one day ends at 86399, so 90000 is out of reach and the next minute
              // decides.
              w.TimeLimit = 90000;
              w.BarCurrent = true;
            }),
       56},
      {"a limit already passed (a chat outlasted it): the next second",
       with(Idle(At(10, 5, 0)), [](IdleWatches& w) { w.TimeLimit = 10; }), 1},
      // Watches that act at the very next pass.
      {"a modem line's carrier is read every second",
       with(Idle(At(10, 3, 12)), [](IdleWatches& w) { w.CarrierPolled = true; }), 1},
      {"an idle count restarted at second 0 is restarted again",
       with(Idle(At(0, 0, 0)), [](IdleWatches& w) { w.IdleSince = 0; }), 1},
      {"one minute left: the expiry at the next second",
       with(Idle(At(10, 3, 30)), [](IdleWatches& w) { w.MinutesRemaining = 1; }), 1},
      {"two minutes left: the call goes on",
       with(Idle(At(10, 3, 30)), [](IdleWatches& w) { w.MinutesRemaining = 2; }), 30},
  };
  // EXPECT_EQ lets the remaining rows run after a mismatch, and What names the row that failed.
  for (const Case& c : cases) EXPECT_EQ(SecondsToNextPass(c.Watches), c.Seconds) << c.What;
}

}  // namespace
}  // namespace door
