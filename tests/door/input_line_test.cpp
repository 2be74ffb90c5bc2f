#include "door/input/input_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/console/console.h"
#include "platform/exits.h"
#include "platform/signals.h"
#include "screen/print_coded.h"
#include "screen/status_line.h"
#include "tests/door/caller_line.h"
#include "tests/support/ansi_terminal.h"

namespace {

using testing_support::CallerLine;

door::InputArgs Echoed(int16_t max_length = 0, int16_t return_when_full = 0) {
  return {.MaxLength = max_length,
          .EchoForeground = 15,
          .ReturnWhenFull = return_when_full,
          .Prompt = "",
          .PromptForeground = 11,
          .Echo = 1};
}

size_t Count(const std::string& text, char ch) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), ch));
}

TEST(InputLine, MaxLengthRefusesOrFinishes) {
  struct Case {
    int16_t return_when_full;
    std::string typed, want;
    size_t bells;
  };
  const Case cases[] = {
      {0, "abcd\r", "abc", 1},  // the fourth rings the bell and is dropped; ENTER returns
      {1, "abcd", "abc", 0},    // the third finishes the entry by itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.return_when_full);
    CallerLine line;
    line.Say(c.typed);
    door::InputLine(line.d, Echoed(3, c.return_when_full));
    EXPECT_EQ(line.d.Input.KeyBuffer, c.want);
    EXPECT_EQ(Count(line.Received(), '\a'), c.bells);
  }
}

TEST(InputLine, ReturnWhenFullLeavesTheRestForTheNextPrompt) {
  CallerLine line;
  line.Say("abcd\r");
  door::InputLine(line.d, Echoed(3, 1));
  EXPECT_EQ(line.d.Input.KeyBuffer, "abc");
  door::InputLine(line.d, Echoed());
  EXPECT_EQ(line.d.Input.KeyBuffer, "d");
}

TEST(InputLine, FossilMarkerNeverReachesTheLine) {
  for (int16_t fossil_mode : {int16_t{1}, int16_t{0}}) {
    SCOPED_TRACE(fossil_mode);
    const std::string want = fossil_mode == 1 ? "ab" : "a*b";
    CallerLine line;
    line.d.Startup.FossilMode = fossil_mode;
    line.Say("a*b\r");
    door::InputLine(line.d, Echoed());
    EXPECT_EQ(line.d.Input.KeyBuffer, want);
    EXPECT_EQ(line.LocalRow(1).substr(0, 4), want + std::string(4 - want.size(), ' '));
  }
}

TEST(InputLine, WordWrapKeepsTheBlankAndMovesTheWord) {
  CallerLine line;
  const std::string first(70, 'x');
  const std::string typed = first + " abcdefghij";  // 81 characters from column 1
  line.Say(typed + "\r");
  door::InputLine(line.d, Echoed());
  EXPECT_EQ(line.d.Input.KeyBuffer, typed);
  EXPECT_EQ(line.LocalRow(1), first + std::string(10, ' '));
  EXPECT_EQ(line.LocalRow(2).substr(0, 11), "abcdefghij ");
}

TEST(InputLine, BackspaceBringsTheWrappedLineBack) {
  CallerLine line;
  const std::string first(70, 'x');
  // Ten backspaces empty the second line, the eleventh takes the blank of the first.
  line.Say(first + " abcdefghij" + std::string(11, '\b') + "\r");
  door::InputLine(line.d, Echoed());
  EXPECT_EQ(line.d.Input.KeyBuffer, first);
  EXPECT_EQ(line.LocalRow(2), std::string(80, ' '));
  EXPECT_EQ(line.LocalRow(1), first + std::string(10, ' '));
}

// A backspace that empties the second line of a wrapped reply brings the first back
// with the cursor at its end, after the prompt; the backspaces that follow erase on the
// screen exactly the characters they take from the reply.
TEST(InputLine, ReopenedFirstLineEndsWhereTheReplyEnds) {
  struct Case {
    std::string prompt;
    int16_t prompt_column;
    int16_t reply_column;  // where the reply begins on row 11
  };
  const Case kCases[] = {{"ANSWER : ", 0, 10}, {"", 0, 1}, {"Name: ", 20, 26}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.prompt);
    CallerLine line;
    line.d.Cursor = {11, 1};
    // The first line reaches column 79 with "runaw", which moves to the next line.
    const std::string kept(static_cast<size_t>(74 - c.reply_column), 'x');
    const std::string first = kept + " far ";
    line.Say(first + "runaway" + std::string(7 + 4, '\b') + "\r");
    door::InputArgs args = Echoed();
    args.Prompt = c.prompt;
    args.PromptColumn = c.prompt_column;
    door::InputLine(line.d, args);
    EXPECT_EQ(line.d.Input.KeyBuffer, kept + " ");
    const std::string row = line.LocalRow(11);
    EXPECT_EQ(row.substr(static_cast<size_t>(c.reply_column - 1)),
              kept + " " + std::string(static_cast<size_t>(80 - 74), ' '));
    EXPECT_EQ(line.LocalRow(12), std::string(80, ' '));
    // The empty write that moves the caller's cursor to the reopened line's end.
    const std::string reopen =
        "\x1b[11;" + std::to_string(c.reply_column + first.size()) + "f\x1b[1;37;40m\x1b[0m";
    EXPECT_NE(line.Received().find(reopen), std::string::npos) << reopen;
  }
}

// A reply without a blank runs on past column 80, each character written over column
// 80. Its backspaces take back only what the reply holds: both screens then show what
// typing the characters kept would have shown, and the row above the prompt stays.
TEST(InputLine, BackspacesOfAReplyThatRanOnPastColumn80) {
  struct Case {
    size_t typed, erased;
  };
  // The reply begins in column 37: 44 characters reach column 80.
  const Case kCases[] = {{43, 1}, {44, 1}, {45, 1}, {100, 1}, {100, 57}, {100, 63}, {100, 120}};
  struct Shown {
    std::string reply;
    std::vector<std::string> local, caller;
  };
  const auto play = [](const std::string& keys) {
    CallerLine line;
    screen::PrintCoded(line.d, std::string_view("How Many Do You Want to Wager:"),
                       {.Foreground = 7, .Row = 1, .Column = 1});
    door::InputArgs args = Echoed();
    args.Prompt = "Enter 0 to Quit And Return To BBS : ";
    args.PromptRow = 2;
    args.PromptColumn = 1;
    line.Say(keys + "\r");
    door::InputLine(line.d, args);
    testing_support::AnsiTerminal terminal;
    terminal.Feed(line.Received());
    Shown shown{line.d.Input.KeyBuffer, {}, {}};
    for (int row = 1; row <= 3; ++row) {
      shown.local.push_back(line.LocalRow(row));
      shown.caller.push_back(terminal.RowText(row));
    }
    return shown;
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.typed) + " typed, " + std::to_string(c.erased) + " erased");
    const Shown got = play(std::string(c.typed, 'a') + std::string(c.erased, '\b'));
    const Shown kept = play(std::string(c.typed - std::min(c.typed, c.erased), 'a'));
    EXPECT_EQ(got.reply, kept.reply);
    EXPECT_EQ(got.local, got.caller);
    EXPECT_EQ(got.local, kept.local);
  }
}

TEST(InputLine, TimeLimitGivesMinusOneWithoutLineEnd) {
  for (int32_t limit : {10, -10}) {
    SCOPED_TRACE(limit);
    CallerLine line;
    const int64_t start = platform::MonotonicMs(line.d.Io.Clock);
    door::InputArgs args = Echoed();
    args.TimeLimit = limit;
    args.Prompt = "ANSWER : ";
    door::InputLine(line.d, args);
    EXPECT_EQ(line.d.Input.KeyBuffer, "-1");
    // More than ten seconds: the wait ends on the eleventh second.
    EXPECT_EQ(platform::MonotonicMs(line.d.Io.Clock) - start, 11000);
    EXPECT_EQ(line.Received().find("\r\n"), std::string::npos);
  }
}

// All that one key makes the door say reaches the caller in one write, when the door next
// waits: the echo of the last key, the line end of ENTER and the next prompt together.
TEST(InputLine, WhatAKeyMakesTheDoorSayIsOneWrite) {
  CallerLine line;  // every send of the door arrives as one message
  line.Say("x\r");
  door::InputArgs first = Echoed();
  first.Prompt = "A: ";
  door::InputLine(line.d, first);
  EXPECT_EQ(line.d.Input.KeyBuffer, "x");
  door::InputArgs next = Echoed();
  next.Prompt = "B: ";
  next.TimeLimit = 1;  // the next prompt waits, and its wait sends what the keys made
  door::InputLine(line.d, next);
  EXPECT_EQ(line.d.Input.KeyBuffer, "-1");
  const std::vector<std::string> sends = line.Sends();
  ASSERT_EQ(sends.size(), 2u);
  EXPECT_NE(sends[0].find("A: "), std::string::npos);  // before any key: at once
  const std::string& after_keys = sends[1];
  const size_t echo = after_keys.find('x');
  const size_t line_end = after_keys.find("\r\n");
  const size_t prompt = after_keys.find("B: ");
  ASSERT_NE(echo, std::string::npos) << after_keys;
  ASSERT_NE(prompt, std::string::npos) << after_keys;
  EXPECT_LT(echo, line_end);
  EXPECT_LT(line_end, prompt);
}

// A caller idle at a prompt: the status bar is refreshed every minute, though the loop
// sleeps from one refresh to the next; the caller's minutes follow the clock.
TEST(InputLine, IdlePromptRefreshesTheBarEveryMinute) {
  CallerLine line;
  line.d.Io.Clock = platform::ManualClock(2026, 12, 22, 10, 0, 0);
  line.d.Startup.EntryMinute = platform::MinuteOfDay(line.d.Io.Clock);
  line.d.Caller.LocalDisplay = -1;
  line.d.Time.KeyboardTimeout = 15000;
  door::InputArgs args = Echoed();
  args.TimeLimit = 250;  // ends at 10:04:11, past the idle link reset's windows
  door::InputLine(line.d, args);
  EXPECT_EQ(line.d.Input.KeyBuffer, "-1");
  EXPECT_EQ(platform::ClockText(line.d.Io.Clock), "10:04:11");
  EXPECT_EQ(line.d.Caller.MinutesRemaining, 56);
  EXPECT_EQ(line.LocalRow(25).substr(74, 5), "10:04");
}

TEST(InputLine, NoNewLineOnceIsUsedUp) {
  CallerLine line;
  line.d.Input.NoNewLineOnce = 1;
  line.Say("a\rb\r");
  door::InputLine(line.d, Echoed());
  EXPECT_EQ(line.d.Input.NoNewLineOnce, 0);
  EXPECT_EQ(line.Received().find("\r\n"), std::string::npos);
  door::InputLine(line.d, Echoed());
  EXPECT_NE(line.Received().find("\r\n"), std::string::npos);
}

TEST(InputLine, LocalKeyAndCallerCharacterInOnePass) {
  CallerLine line;
  line.Key("a");
  line.Say("b\r");
  door::InputLine(line.d, Echoed());
  EXPECT_EQ(line.d.Input.KeyBuffer, "ab");

  // ENTER from the sysop ends the line; the caller's character goes to the next one.
  line.Key("\r");
  line.Say("x");
  door::InputLine(line.d, Echoed());
  EXPECT_EQ(line.d.Input.KeyBuffer, "");
  line.Say("\r");
  door::InputLine(line.d, Echoed());
  EXPECT_EQ(line.d.Input.KeyBuffer, "x");
}

TEST(InputLine, CallerCannotReachHotKeys) {
  CallerLine line;
  line.Say("\x1b[A\x1b[21~\r");  // Up arrow and F10 from the caller's terminal
  door::InputLine(line.d, Echoed());
  EXPECT_EQ(line.d.Caller.TimeAdjust, 0);
  EXPECT_EQ(line.d.Input.KeyBuffer, "[A[21~");
}

TEST(InputLine, TimeAndLevelArrows) {
  struct Case {
    std::string keys;
    int16_t time_adjust;
    int32_t level;
  };
  const Case cases[] = {
      {"\x1b[A\x1b[A\x1b[A", -15, 10},  // three Up arrows: fifteen more minutes
      {"\x1b[B", 5, 10},
      {"\x1b[C\x1b[C", 0, 12},
      {"\x1b[D", 0, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time_adjust);
    CallerLine line;
    line.d.Caller.SecurityLevel = 10;
    line.Key(c.keys);
    line.Say("\r");
    door::InputLine(line.d, Echoed());
    EXPECT_EQ(line.d.Caller.TimeAdjust, c.time_adjust);
    EXPECT_EQ(line.d.Caller.SecurityLevel, c.level);
    // The status bar is redrawn at once, so the remaining minutes follow.
    EXPECT_EQ(line.d.Caller.MinutesRemaining, 60 - c.time_adjust);
  }
}

TEST(InputLine, SysopFlagOnlyForDropFileTypesOneAndTwo) {
  struct Case {
    int16_t type;
    std::string keys, want;
  };
  const Case cases[] = {
      {3, "\x1bx", ""},  // DOOR.SYS: Alt-X does nothing
      {1, "\x1bx", "X"}, {2, "\x1bx\x1bx", " "}, {1, "\x1bn", "N"}, {2, "\x1bx\x1bn", "N"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    CallerLine line;
    line.d.Caller.DropFileType = c.type;
    line.Key(c.keys);
    line.Say("\r");
    door::InputLine(line.d, Echoed());
    EXPECT_EQ(line.d.Caller.SysopFlag, c.want);
  }
}

TEST(InputLine, TogglesShowTheHelpBar) {
  CallerLine line;
  line.d.Caller.PrintToggle = 0;
  line.d.Caller.PageToggle = -1;
  line.d.Caller.AlarmToggle = 5;
  line.Key("\x1bOR\x1bOS\x1b[18~");  // F3 F4 F7
  line.Say("\r");
  door::InputLine(line.d, Echoed());
  EXPECT_EQ(line.d.Caller.PrintToggle, -1);
  EXPECT_EQ(line.d.Caller.PageToggle, 0);
  EXPECT_EQ(line.d.Caller.AlarmToggle, -1);
  EXPECT_EQ(line.d.Status.HelpBarShown, 1);
  EXPECT_NE(line.LocalRow(25).find("F3=Print[Y]"), std::string::npos);
}

TEST(InputLine, EscOutsideChatAndF10DuringChatDoNothing) {
  CallerLine line;
  line.Key("\x1b");
  line.Say("ok\r");
  door::InputLine(line.d, Echoed());
  EXPECT_EQ(line.d.Input.KeyBuffer, "ok");

  line.Received();
  line.d.Input.ChatActive = 1;
  line.d.Input.KeyBuffer = "half";
  line.d.Input.LastKeyCode = door::kKeyF10;
  EXPECT_FALSE(door::ApplyHotKey(line.d));
  EXPECT_EQ(line.d.Input.KeyBuffer, "half");
  EXPECT_EQ(line.Received(), "");
}

TEST(InputLine, EscDuringChatReturnsEscape) {
  CallerLine line;
  line.d.Input.ChatActive = 1;
  line.Say("ab");
  line.Key("\x1b");
  door::InputLine(line.d, Echoed());
  EXPECT_EQ(line.d.Input.KeyBuffer, "\x1b");
}

TEST(InputLine, F9HidesTheCallLocallyAndBackOnShowsTheWholeScreenAgain) {
  CallerLine line;
  screen::DrawStatusLine(line.d);
  screen::PrintCoded(line.d, std::string_view("before"), {.Row = 2, .Column = 1});
  line.Key("\x1b[20~");  // F9
  line.Say("secret\r");
  door::InputLine(line.d, Echoed());
  EXPECT_EQ(line.d.Caller.LocalDisplay, 0);
  EXPECT_EQ(line.d.Input.KeyBuffer, "secret");
  const platform::ScreenModel& shown = platform::DisplayedScreen(line.d.Io.Console);
  EXPECT_EQ(shown.Cells, platform::ScreenModel{}.Cells) << "nothing of the call is shown";
  EXPECT_FALSE(shown.CursorVisible);
  // The door's own screen goes on: the echo and what comes while the display is off.
  EXPECT_EQ(line.LocalRow(2).substr(0, 12), "beforesecret");
  screen::PrintCoded(line.d, std::string_view("while off"), {.Row = 5, .Column = 1});

  line.Key("\x1b[20~");
  line.Say("\r");
  door::InputLine(line.d, Echoed());
  EXPECT_EQ(line.d.Caller.LocalDisplay, -1);
  const platform::ScreenModel& back = platform::DisplayedScreen(line.d.Io.Console);
  EXPECT_EQ(platform::RowText(back, 2).substr(0, 12), "beforesecret");
  EXPECT_EQ(platform::RowText(back, 5).substr(0, 9), "while off");
  EXPECT_NE(platform::RowText(back, 24), std::string(80, ' '));  // the status bar is back
  EXPECT_TRUE(back.CursorVisible);
  EXPECT_EQ(back.Row, line.d.Cursor.CursorRow);
  EXPECT_EQ(back.Col, line.d.Cursor.CursorCol);
}

TEST(InputLine, F8LeavesTheDoor) {
  CallerLine line;
  line.Key("\x1b[19~");
  EXPECT_THROW(door::InputLine(line.d, Echoed()), platform::ProgramEnd);
}

TEST(InputLine, CallerHangingUpEndsTheCall) {
  CallerLine line;
  line.Say("ab");
  line.HangUp();
  EXPECT_TRUE(testing_support::CallEnds(line.d, [&] { door::InputLine(line.d, Echoed()); }));
  EXPECT_EQ(line.d.Caller.LocalMode, 1);
  EXPECT_EQ(line.d.Time.CarrierWatch, 0);
}

TEST(InputLine, HangUpSignalEndsTheCall) {
  CallerLine line;
  platform::CatchSignals(line.d.Io.Signals);
  pthread_kill(pthread_self(), SIGHUP);  // the BBS hangs up the line
  const bool ended = testing_support::CallEnds(line.d, [&] { door::InputLine(line.d, Echoed()); });
  platform::ReleaseSignals(line.d.Io.Signals);
  EXPECT_TRUE(ended);
  EXPECT_EQ(line.d.Caller.LocalMode, 1);
}

TEST(InputLine, FloodOfEveryByteIsBounded) {
  CallerLine line(SOCK_STREAM);
  line.d.Time.KeyboardTimeout = 15000;
  // The real clock: the caller's thread sends in bursts, and on the manual clock each
  // wait for the next burst would pass its whole time-out (up to the next watch).
  line.d.Io.Clock = platform::Clock{};
  line.d.Startup.EntryMinute = platform::MinuteOfDay(line.d.Io.Clock);
  std::string flood;
  for (int i = 0; i < (1 << 20); ++i) {
    const char ch = static_cast<char>(i % 256);
    flood.push_back(ch == '\r' ? 'z' : ch);
  }
  const int peer = line.Peer;
  std::thread caller([&flood, peer] {
    for (size_t at = 0; at < flood.size(); at += 4096)
      send(peer, flood.data() + at, std::min<size_t>(4096, flood.size() - at), 0);
    send(peer, "\r", 1, 0);
  });
  door::InputLine(line.d, Echoed());
  caller.join();
  EXPECT_GT(line.d.Input.Wakes, 0) << "the caller's bursts wake the loop";
  // 95 of every 256 bytes are printable, far more than the longest reply; the DEL at
  // the end of the last 256 takes one back from the full reply.
  EXPECT_EQ(line.d.Input.KeyBuffer.size(), 32766u);
  for (char ch : line.d.Input.KeyBuffer) {
    EXPECT_GE(static_cast<unsigned char>(ch), 32);
    EXPECT_LT(static_cast<unsigned char>(ch), 127);
  }
}

// A caller who does not type costs the door a pass in each second in which a watch acts,
// and no more: between them the loop sleeps. (A loop that spun would not end here, the
// manual clock moving on only by what the waits sleep.)
TEST(InputLine, WaitingForTheCallerSleepsUntilAWatchActs) {
  CallerLine line;  // 10:00:00
  line.d.Time.KeyboardTimeout = 15000;
  door::InputArgs args = Echoed();
  args.TimeLimit = 130;
  door::InputLine(line.d, args);
  EXPECT_EQ(line.d.Input.KeyBuffer, "-1");
  EXPECT_EQ(platform::ClockText(line.d.Io.Clock), "10:02:11");
  // 10:00:00 the prompt and the bar; 10:00:50 and 10:01:50 the idle link reset;
  // 10:01:00 and 10:02:00 the bar; 10:02:11 the time limit.
  EXPECT_EQ(line.d.Input.Passes, 6);
  EXPECT_EQ(line.d.Input.Wakes, 0);
}

TEST(InputLine, HungUpSysopTerminalDoesNotMakeTheLoopSpin) {
  CallerLine line;
  // A terminal whose far side is gone stays readable and gives nothing.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  grantpt(master);
  unlockpt(master);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_NONBLOCK);
  close(master);
  line.d.Io.Console.InFd = slave;
  door::InputArgs args = Echoed();
  args.TimeLimit = 2;
  door::InputLine(line.d, args);
  EXPECT_EQ(platform::ConsoleWaitFd(line.d.Io.Console), -1) << "its input has ended";
  line.d.Io.Console.InFd = -1;
  close(slave);
  EXPECT_EQ(line.d.Input.KeyBuffer, "-1");
  // The first pass finds its input ended; no wait after it is woken by the terminal.
  EXPECT_EQ(line.d.Input.Passes, 2);
  EXPECT_EQ(line.d.Input.Wakes, 0);
}

}  // namespace
