#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "platform/clock.h"
#include "platform/console/keyboard.h"
#include "platform/delay.h"
#include "platform/environment.h"
#include "platform/signals.h"
#include "platform/wait.h"

namespace {

using platform::Clock;
using platform::ManualClock;

// Owns both ends of a pipe and closes whichever is not -1. A test that closes an end itself must
// set it to -1, or the destructor would close that number again, by then perhaps another file.
struct Pipe {
  int Read = -1, Write = -1;
  Pipe() {
    int fds[2];
    if (pipe(fds) == 0) Read = fds[0], Write = fds[1];
  }
  ~Pipe() {
    if (Read >= 0) close(Read);
    if (Write >= 0) close(Write);
  }
  void Send(const std::string& bytes) const {
    ASSERT_EQ(write(Write, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
};

TEST(ManualClockTexts, DateAndTimeForms) {
  struct Case {
    int y, mo, d, h, mi, s;
    const char *clock, *date, *six, *dashed;
    int32_t seconds;
    int16_t minute;
  };
  // The first row gives 10 * 3600 + 11 * 60 + 12 = 36672 seconds and 10 * 60 + 11 = 611 minutes.
  // Two-digit years drop the century, so 1900, 2000 and 2100 all end in 00.
  const Case kCases[] = {
      {1995, 12, 21, 10, 11, 12, "10:11:12", "12-21-1995", "122195", "12-21-95", 36672, 611},
      {2026, 1, 2, 0, 0, 0, "00:00:00", "01-02-2026", "010226", "01-02-26", 0, 0},
      {2000, 2, 29, 23, 59, 59, "23:59:59", "02-29-2000", "022900", "02-29-00", 86399, 1439},
      {1969, 7, 20, 20, 17, 40, "20:17:40", "07-20-1969", "072069", "07-20-69", 73060, 1217},
      {1900, 3, 1, 0, 0, 1, "00:00:01", "03-01-1900", "030100", "03-01-00", 1, 0},
      {2100, 12, 31, 12, 0, 0, "12:00:00", "12-31-2100", "123100", "12-31-00", 43200, 720},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.date);
    const Clock clock = ManualClock(c.y, c.mo, c.d, c.h, c.mi, c.s);
    EXPECT_EQ(platform::ClockText(clock), c.clock);
    EXPECT_EQ(platform::DateText(clock), c.date);
    EXPECT_EQ(platform::SixDigitDate(clock), c.six);
    EXPECT_EQ(platform::DashedDate(platform::Now(clock)), c.dashed);
    EXPECT_EQ(platform::TimeOfDayText(platform::Now(clock)), std::string(c.clock).substr(0, 5));
    EXPECT_EQ(platform::SecondsOfDay(clock), c.seconds);
    EXPECT_EQ(platform::MinuteOfDay(clock), c.minute);
  }
}

TEST(ManualClockTexts, SleepsMoveTheWallClockOnAcrossMidnightAndMonthEnds) {
  Clock clock = ManualClock(2024, 2, 28, 23, 59, 59);
  EXPECT_EQ(platform::MonotonicMs(clock), 0);
  platform::SleepMs(clock, 999);
  EXPECT_EQ(platform::ClockText(clock), "23:59:59");  // not yet a whole second
  platform::SleepMs(clock, 1);
  EXPECT_EQ(platform::ClockText(clock), "00:00:00");
  EXPECT_EQ(platform::DateText(clock), "02-29-2024");  // leap year
  platform::AdvanceClock(clock, 86400 * 1000);
  EXPECT_EQ(platform::DateText(clock), "03-01-2024");
  // From 1 March, 305 days lead to 31 December. The LL is needed: 26352000000 ms does not fit in
  // 32 bits.
  platform::AdvanceClock(clock, 305LL * 86400 * 1000);
  EXPECT_EQ(platform::DateText(clock), "12-31-2024");
  platform::AdvanceClock(clock, 86400LL * 1000);
  EXPECT_EQ(platform::DateText(clock), "01-01-2025");
  // One second of sleep plus 1 + 305 + 1 days; the monotonic time counts from 0 whatever the
  // starting date.
  EXPECT_EQ(platform::MonotonicMs(clock), 1000 + 307LL * 86400 * 1000);
  platform::SleepMs(clock, -5);  // a negative sleep is no sleep
  EXPECT_EQ(platform::MonotonicMs(clock), 1000 + 307LL * 86400 * 1000);
}

TEST(ManualClockTexts, CenturiesAreLeapYearsOnlyEvery400Years) {
  struct Case {
    int year;
    const char* after_28_february;
  };
  constexpr Case kCases[] = {{1900, "03-01-1900"}, {2000, "02-29-2000"}, {2100, "03-01-2100"},
                             {2024, "02-29-2024"}, {2023, "03-01-2023"}, {1600, "02-29-1600"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.year);
    // One second before the end of 28 February, so a single second's sleep shows whether the 29th
    // exists.
    Clock clock = ManualClock(c.year, 2, 28, 23, 59, 59);
    platform::SleepMs(clock, 1000);
    EXPECT_EQ(platform::DateText(clock), c.after_28_february);
    EXPECT_EQ(platform::ClockText(clock), "00:00:00");
  }
}

TEST(ManualClockTexts, ADayPastTheMonthsEndRunsOnIntoTheNextMonth) {
  EXPECT_EQ(platform::DateText(ManualClock(2026, 2, 31, 0, 0, 0)), "03-03-2026");
  EXPECT_EQ(platform::DateText(ManualClock(2024, 2, 30, 0, 0, 0)), "03-01-2024");
  EXPECT_EQ(platform::DateText(ManualClock(2026, 4, 31, 0, 0, 0)), "05-01-2026");
  // Fields out of range are first clamped: month 12, day 31, 23:59:59.
  EXPECT_EQ(platform::DateText(ManualClock(2026, 13, 40, 30, 70, 70)), "12-31-2026");
  EXPECT_EQ(platform::ClockText(ManualClock(2026, 13, 40, 30, 70, 70)), "23:59:59");
  EXPECT_EQ(platform::DateText(ManualClock(2026, 0, 0, 0, 0, 0)), "01-01-2026");
}

TEST(RealClock, IsTheSystemsLocalTime) {
  const Clock clock;
  time_t before = time(nullptr);
  const platform::LocalTime now = platform::Now(clock);
  tm parts{};
  localtime_r(&before, &parts);
  // Allow for the second changing between the two readings.
  const int want = parts.tm_hour * 3600 + parts.tm_min * 60 + parts.tm_sec;
  const int got = now.Hour * 3600 + now.Minute * 60 + now.Second;
  // The modulus covers midnight: 23:59:59 is 86399, and a second later the reading is 0.
  EXPECT_TRUE(got == want || got == (want + 1) % 86400) << got << " vs " << want;
  EXPECT_EQ(now.Year, parts.tm_year + 1900);
  const int64_t start = platform::MonotonicMs(clock);
  Clock sleeper;
  platform::SleepMs(sleeper, 20);
  EXPECT_GE(platform::MonotonicMs(clock) - start, 19);
}

TEST(Environment, SnapshotOfTheProcessEnvironment) {
  setenv("MELODARC_TEST_VALUE", "a=b c", 1);
  setenv("MELODARC_TEST_EMPTY", "", 1);
  const platform::Environment env = platform::CaptureEnvironment();
  unsetenv("MELODARC_TEST_VALUE");
  unsetenv("MELODARC_TEST_EMPTY");
  EXPECT_EQ(platform::GetEnv(env, "MELODARC_TEST_VALUE"), "a=b c");  // split at the first '='
  EXPECT_EQ(platform::GetEnv(env, "MELODARC_TEST_EMPTY"), "");       // set but empty
  EXPECT_EQ(platform::GetEnv(env, "MELODARC_TEST_UNSET"), std::nullopt);
  EXPECT_EQ(platform::EnvOrEmpty(env, "MELODARC_TEST_UNSET"), "");
  EXPECT_EQ(platform::GetEnv(env, "melodarc_test_value"), std::nullopt);  // names keep case
}

TEST(WaitReadable, RealClockWakesForInputHangUpAndTimeout) {
  Clock clock;
  Pipe idle, ready, hung;
  ready.Send("x");
  close(hung.Write);
  hung.Write = -1;

  int64_t start = platform::MonotonicMs(clock);
  EXPECT_FALSE(platform::WaitReadable(clock, {idle.Read, -1}, 40));
  EXPECT_GE(platform::MonotonicMs(clock) - start, 39);

  // Waits of ten minutes that the readable and the hung-up descriptor end: one that slept
  // through them would not end within the test's time.
  EXPECT_TRUE(platform::WaitReadable(clock, {-1, idle.Read, ready.Read}, 600000));
  EXPECT_TRUE(platform::WaitReadable(clock, {hung.Read}, 600000));

  // No descriptor at all, or only one that is not open: a plain sleep, no early return.
  const int closed_fd = dup(idle.Read);
  close(closed_fd);
  start = platform::MonotonicMs(clock);
  EXPECT_FALSE(platform::WaitReadable(clock, {}, 30));
  EXPECT_FALSE(platform::WaitReadable(clock, {closed_fd}, 30));
  EXPECT_GE(platform::MonotonicMs(clock) - start, 59);
}

// Must be a real handler: a signal set to be ignored would not interrupt poll at all.
void IgnoreAlarm(int) {}

TEST(WaitReadable, SignalDoesNotCutTheWaitShort) {
  struct sigaction action {
  }, saved{};
  action.sa_handler = IgnoreAlarm;  // no SA_RESTART: poll returns EINTR
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGALRM, &action, &saved), 0);
  itimerval timer{};
  timer.it_value.tv_usec = 20000;
  // An alarm every 20 ms interrupts a 150 ms wait about seven times. Starting again with the full
  // 150 ms each time would never finish, so the wait has to use the time left.
  timer.it_interval.tv_usec = 20000;
  ASSERT_EQ(setitimer(ITIMER_REAL, &timer, nullptr), 0);

  Clock clock;
  Pipe idle;
  const int64_t start = platform::MonotonicMs(clock);
  const bool woke = platform::WaitReadable(clock, {idle.Read}, 150);
  const int64_t waited = platform::MonotonicMs(clock) - start;

  // Timer first, handler second: an alarm arriving after the default action is back would end the
  // process.
  timer = {};
  setitimer(ITIMER_REAL, &timer, nullptr);
  sigaction(SIGALRM, &saved, nullptr);
  EXPECT_FALSE(woke);
  EXPECT_GE(waited, 149);
}

TEST(WaitReadable, ManualClockPassesTheTimeoutThenLooks) {
  Clock clock = ManualClock(2026, 12, 22, 10, 0, 0);
  Pipe link;
  EXPECT_FALSE(platform::WaitReadable(clock, {link.Read}, 300000));  // five minutes, at once
  EXPECT_EQ(platform::MonotonicMs(clock), 300000);
  EXPECT_EQ(platform::ClockText(clock), "10:05:00");
  link.Send("k");
  // A ready byte does not shorten a manual wait: the full 1000 ms are added, and then the
  // descriptor is looked at.
  EXPECT_TRUE(platform::WaitReadable(clock, {-1, link.Read}, 1000));
  EXPECT_EQ(platform::MonotonicMs(clock), 301000);
  EXPECT_FALSE(platform::WaitReadable(clock, {-1}, -10));  // a negative timeout is none
  EXPECT_EQ(platform::MonotonicMs(clock), 301000);
}

TEST(Delay, UnitsOfEighteenTicks) {
  struct Case {
    int16_t n;
    int64_t ms;
  };
  // A unit is 18 ticks at 18.2 a second, about 989.011 ms. The fraction counts on long delays:
  // 32767 * 989 would be 32406563, which is 360 ms short. Zero and negative counts give no delay.
  constexpr Case kCases[] = {{0, 0},    {-3, 0},    {1, 989},         {2, 1978},
                             {5, 4945}, {10, 9890}, {32767, 32406923}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(platform::DelayMs(c.n), c.ms);
  }
}

TEST(Delay, LocalKeyEndsItOnlyWhenAsked) {
  using platform::DelayEnd;
  platform::Console console;
  const platform::Signals no_signals;
  Pipe keys;
  console.InFd = keys.Read;

  Clock clock = ManualClock(2026, 12, 22, 10, 0, 0);
  EXPECT_EQ(platform::Delay(clock, console, no_signals, 2, true), DelayEnd::Elapsed);  // no key
  EXPECT_EQ(platform::MonotonicMs(clock), 1978);

  keys.Send("q");
  EXPECT_EQ(platform::Delay(clock, console, no_signals, 2, false), DelayEnd::Elapsed);
  EXPECT_EQ(platform::MonotonicMs(clock), 2 * 1978);
  EXPECT_TRUE(console.Keys.Keys.empty());  // the key ignored and left unread

  EXPECT_EQ(platform::Delay(clock, console, no_signals, 2, true), DelayEnd::LocalKey);
  EXPECT_EQ(platform::MonotonicMs(clock), 2 * 1978);  // ended at once
  EXPECT_EQ(platform::TakeKey(console.Keys), "q");    // and the key is still there

  EXPECT_EQ(platform::Delay(clock, console, no_signals, 0, true), DelayEnd::Elapsed);
  EXPECT_EQ(platform::MonotonicMs(clock), 2 * 1978);
}

TEST(Delay, RealKeyArrivingMidwayEndsIt) {
  platform::Console console;
  const platform::Signals no_signals;
  Pipe keys;
  console.InFd = keys.Read;
  Clock clock;
  // A writer that sends its key after 100 ms of a ten-minute delay, which would not end
  // within the test's time by itself.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    usleep(100000);
    const char key = 'z';
    _exit(write(keys.Write, &key, 1) == 1 ? 0 : 1);
  }
  EXPECT_EQ(platform::Delay(clock, console, no_signals, 600, true), platform::DelayEnd::LocalKey);
  EXPECT_EQ(platform::TakeKey(console.Keys), "z");
  int status = 0;
  waitpid(child, &status, 0);
}

TEST(Delay, LoneEscapeEndsItAfterTheEscapeWait) {
  platform::Console console;
  const platform::Signals no_signals;
  Pipe keys;
  console.InFd = keys.Read;
  keys.Send("\x1b");
  Clock clock = ManualClock(2026, 12, 22, 10, 0, 0);
  EXPECT_EQ(platform::Delay(clock, console, no_signals, 3, true), platform::DelayEnd::LocalKey);
  // An escape byte may begin a longer key sequence, so it counts as a key of its own only once
  // kEscapeWaitMs has passed with nothing after it. Three units would take 2967 ms, well above the
  // 1000 allowed here.
  EXPECT_GE(platform::MonotonicMs(clock), platform::kEscapeWaitMs);
  EXPECT_LT(platform::MonotonicMs(clock), 1000);
  EXPECT_EQ(platform::TakeKey(console.Keys), "\x1b");
}

// SIGHUP or SIGTERM, waiting or already taken by the door, ends every pause at once and
// stays for the door to act on; a sysop terminal that hung up ends none.
TEST(Delay, SignalEndsItAtOnceAndHungUpTerminalDoesNot) {
  using platform::DelayEnd;
  platform::Console console;
  platform::Signals signals;
  // Must come before the raise below; SIGTERM's default action would end the test program.
  platform::CatchSignals(signals);
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(slave, 0);
  close(master);  // readable for ever, with nothing in it
  console.InFd = slave;

  Clock real;
  const int64_t start = platform::MonotonicMs(real);
  // A hung-up terminal is permanently ready, so a delay that took readiness for a key would return
  // at once. One unit is 989 ms, hence the 900 below.
  EXPECT_EQ(platform::Delay(real, console, signals, 1, true), DelayEnd::Elapsed);
  EXPECT_GE(platform::MonotonicMs(real) - start, 900);
  EXPECT_TRUE(console.InputGone);
  EXPECT_EQ(platform::ConsoleWaitFd(console), -1);

  Clock clock = ManualClock(2026, 12, 22, 10, 0, 0);
  ASSERT_EQ(raise(SIGTERM), 0);  // blocked: waits on the descriptor
  for (const bool at_key : {false, true}) {
    // The signal is not consumed by a delay, so it ends the second pass too, with the clock still
    // at 0.
    EXPECT_EQ(platform::Delay(clock, console, signals, 5, at_key), DelayEnd::Signal);
    EXPECT_EQ(platform::MonotonicMs(clock), 0);
  }
  // From here the signal is remembered in signals and no longer waits on the descriptor, and a
  // delay has to heed both.
  EXPECT_EQ(platform::TakeSignal(signals), platform::SignalSeen::Terminate);
  EXPECT_EQ(platform::Delay(clock, console, signals, 5, false), DelayEnd::Signal);  // taken too
  platform::ReleaseSignals(signals);
  close(slave);
  // Signal actions belong to the process, so SIGPIPE is set back to its default for the tests that
  // follow.
  ASSERT_NE(signal(SIGPIPE, SIG_DFL), SIG_ERR);
}

}  // namespace
