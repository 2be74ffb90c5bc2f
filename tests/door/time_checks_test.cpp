/*
 * Drives the checks that end a door call for idleness, used-up minutes or a lost carrier, against
 * a scripted caller line. Each call test sets fields of the line's context, runs the check inside
 * or outside CallEnds, then judges it by whether the call ended, what bytes reached the caller and
 * what the context holds afterwards. Idleness is given as the second of the day at which it began,
 * so tests subtract the wanted idle time from the line's own clock. That start is passed by
 * reference, because CheckTime may set it.
 */
#include "door/input/time_checks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "door/input/input_line.h"
#include "platform/clock.h"
#include "platform/exits.h"
#include "tests/door/caller_line.h"
#include "tests/support/fake_monitor.h"

namespace {

using testing_support::CallEnds;
using testing_support::CallerLine;

TEST(CheckTime, TimeoutMessage) {
  struct Case {
    int16_t seconds;
    std::string_view want;
  };
  // The digits after the point fit the leftover seconds in hundredths of a minute, with no leading
  // zero: 90 leaves 30 seconds, hence 50, and 61 leaves 1 second, hence 1.
  constexpr Case kCases[] = {{300, "Keyboard timeout after 5.0 minutes . . ."},
                             {90, "Keyboard timeout after 1.50 minutes . . ."},
                             {61, "Keyboard timeout after 1.1 minutes . . ."},
                             {15000, "Keyboard timeout after 250.0 minutes . . ."}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(door::TimeoutMessage(c.seconds), c.want);
  }
}

// A start later than the current second means midnight has passed, so a day is added: 121 - 86220
// + 86400 = 301.
TEST(CheckTime, ElapsedSecondsSurvivesMidnight) {
  EXPECT_EQ(door::ElapsedSeconds(3600, 3000), 600);
  EXPECT_EQ(door::ElapsedSeconds(121, 86220), 301);  // 23:57:00 to 00:02:01
  EXPECT_EQ(door::ElapsedSeconds(0, 86399), 1);
}

// CheckTime after idle seconds of idleness at hh:mm:ss; true when the call ended.
struct IdleCase {
  int hour, minute, second;
  // Second of the day at which the idleness began; 10:00:00 is 36000.
  int32_t idle_since;
  int16_t keyboard_timeout;
  bool ends;
};

TEST(CheckTime, KeyboardTimeout) {
  // The limit must be exceeded, not just reached. The row with 400 shows that a timeout above 300
  // is taken as given, since 301 idle seconds do not end that call.
  const IdleCase cases[] = {
      {10, 0, 0, 36000 - 300, 45, false},  // 45 is used as 300: five minutes are not more
      {10, 0, 0, 36000 - 301, 45, true},  {10, 0, 0, 36000 - 301, 400, false},
      {0, 2, 0, 86220, 300, false},  // idle across midnight: 300 seconds
      {0, 2, 1, 86220, 300, true},   // 301 seconds
  };
  for (const IdleCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.hour << ":" << c.minute << ":" << c.second << " since " << c.idle_since);
    CallerLine line;
    line.d.Io.Clock = platform::ManualClock(2026, 12, 22, c.hour, c.minute, c.second);
    line.d.Time.KeyboardTimeout = c.keyboard_timeout;
    // CheckTime needs a variable it can write to, which the const table row is not.
    int32_t idle_since = c.idle_since;
    EXPECT_EQ(CallEnds(line.d, [&] { door::CheckTime(line.d, idle_since); }), c.ends);
    const bool told = line.Received().find("Keyboard timeout after") != std::string::npos;
    EXPECT_EQ(told, c.ends);
  }
}

TEST(CheckTime, TimeoutMessageForFortyFiveIsTheOneForThreeHundred) {
  CallerLine line;
  line.d.Time.KeyboardTimeout = 45;
  int32_t idle_since = platform::SecondsOfDay(line.d.Io.Clock) - 301;
  EXPECT_TRUE(CallEnds(line.d, [&] { door::CheckTime(line.d, idle_since); }));
  const std::string sent = line.Received();
  const size_t message = sent.find("Keyboard timeout after 5.0 minutes . . .");
  ASSERT_NE(message, std::string::npos);
  // Searching from the message onwards requires the bell to come after the text.
  EXPECT_NE(sent.find('\a', message), std::string::npos);  // with the caller's bell
  EXPECT_NE(sent.find("Returning you to DOS"), std::string::npos);
}

TEST(CheckTime, TimeUsedUp) {
  for (int16_t remaining : {2, 1, 0}) {
    SCOPED_TRACE(remaining);
    CallerLine line;
    line.d.Caller.MinutesRemaining = remaining;
    // Idleness starts at the current second, so only the remaining minutes can end this call.
    int32_t idle_since = platform::SecondsOfDay(line.d.Io.Clock);
    const bool ends = CallEnds(line.d, [&] { door::CheckTime(line.d, idle_since); });
    EXPECT_EQ(ends, remaining < 2);
    EXPECT_EQ(line.Received().find("Sorry, but your time has expired!") != std::string::npos,
              remaining < 2);
  }
}

TEST(CheckTime, ZeroIdleSinceStartsNow) {
  CallerLine line;
  // Zero means not yet set. Read as a time it would be midnight, and idleness would be counted
  // from there.
  int32_t idle_since = 0;
  door::CheckTime(line.d, idle_since);
  EXPECT_EQ(idle_since, platform::SecondsOfDay(line.d.Io.Clock));
}

TEST(CheckTime, IdleLinkResetKeepsTheDescriptor) {
  struct Case {
    int32_t idle;
    bool reset;
  };
  // Both edges of two windows are tried: 50 to 55 and 110 to 115 idle seconds reset the link,
  // while 49, 56, 109 and 116 leave it alone.
  const Case cases[] = {{49, false},  {50, true},  {52, true},  {55, true},  {56, false},
                        {109, false}, {110, true}, {115, true}, {116, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.idle);
    CallerLine line;
    line.d.Time.CarrierWatch = 0;  // a reset switches it back on
    const int fd = line.d.Io.Link.InFd;
    int32_t idle_since = platform::SecondsOfDay(line.d.Io.Clock) - c.idle;
    door::CheckTime(line.d, idle_since);
    EXPECT_EQ(line.d.Time.CarrierWatch, c.reset ? 1 : 0);
    EXPECT_TRUE(line.d.Io.Link.Open);
    EXPECT_EQ(line.d.Io.Link.InFd, fd);
    EXPECT_EQ(line.d.Caller.LocalMode, 0);
    EXPECT_EQ(line.Received().find("Keyboard"), std::string::npos);  // the caller sees nothing
  }
}

TEST(CheckTime, IdleLinkResetFindsTheCarrierGone) {
  CallerLine line;
  line.HangUp();
  // 52 seconds lies inside the first reset window, so it is the reset that meets the hang-up.
  int32_t idle_since = platform::SecondsOfDay(line.d.Io.Clock) - 52;
  EXPECT_TRUE(CallEnds(line.d, [&] { door::CheckTime(line.d, idle_since); }));
  EXPECT_EQ(line.d.Caller.LocalMode, 1);
  EXPECT_EQ(line.d.Time.CarrierWatch, 0);
}

TEST(CheckTime, LocalCallHasNoLinkToReset) {
  testing_support::CallerLine line;
  callerlink::CloseLink(line.d.Io.Link);
  line.d.Caller.LocalMode = 1;
  line.d.Caller.BaudText = "9600";
  line.d.Time.CarrierWatch = 0;
  // The same 52 seconds would reset a remote caller's link; CarrierWatch staying 0 shows that no
  // reset ran.
  int32_t idle_since = platform::SecondsOfDay(line.d.Io.Clock) - 52;
  door::CheckTime(line.d, idle_since);
  EXPECT_EQ(line.d.Caller.LocalMode, 1);
  EXPECT_EQ(line.d.Time.CarrierWatch, 0);
}

TEST(CarrierLost, LocalMessageAndNothingToTheCaller) {
  CallerLine line;
  EXPECT_TRUE(CallEnds(line.d, [&] { door::CarrierLost(line.d); }));
  // Columns count from 0: 25 characters from column 19 end just before column 44, where the next
  // check starts.
  EXPECT_EQ(line.LocalRow(10).substr(19, 25), "Carrier lost ... Loading ");
  EXPECT_EQ(line.LocalRow(10).substr(44, 8), "Test BBS");
  EXPECT_EQ(line.Received(), "");
  EXPECT_EQ(line.d.Caller.LocalMode, 1);
  EXPECT_EQ(line.d.Time.CarrierWatch, 0);
}

TEST(CarrierLost, LocalDisplayOffStillWritesTheDropFileBack) {
  testing_support::TempDir dir;
  testing_support::InDirectory door_directory(dir.Path);
  CallerLine line;
  line.d.Startup.CommandText = "DOOR.CFG";
  line.d.Caller.DropFileType = 3;
  line.d.Caller.DropFilePath = dir / "DOOR.SYS";
  line.d.Caller.UserName = "JANE CALLER";
  line.d.Caller.LocalDisplay = 0;
  // Kept for comparison, as the lost carrier must not alter this row while the local display is
  // off.
  const std::string row5 = line.LocalRow(5);
  line.HangUp();
  EXPECT_TRUE(CallEnds(line.d, [&] { door::InputLine(line.d, {.Prompt = "", .Echo = 1}); }));
  EXPECT_EQ(line.LocalRow(10), std::string(80, ' '));
  EXPECT_EQ(line.LocalRow(5), row5);
  // The test puts no DOOR.SYS in the directory itself, so the name found here comes from the
  // write-back.
  std::ifstream written(dir / "DOOR.SYS");
  std::stringstream text;
  text << written.rdbuf();
  EXPECT_NE(text.str().find("JANE CALLER"), std::string::npos);
}

}  // namespace
