#include "door/sysop.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <regex>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "door/input/input_line.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/console/screen_model.h"
#include "screen/helpers.h"
#include "screen/local_screen.h"
#include "screen/print_coded.h"
#include "tests/door/caller_line.h"

namespace {

using testing_support::CallEnds;
using testing_support::CallerLine;

uint16_t CellOf(char ch, uint8_t attr) {
  return static_cast<uint16_t>(static_cast<uint8_t>(ch) | (attr << 8));
}

screen::ScreenCopy BlankCopy() {
  screen::ScreenCopy copy{};
  copy.fill(CellOf(' ', 0x07));
  return copy;
}

TEST(RepaintRuns, OneRunPerColourWithinEachRow) {
  screen::ScreenCopy copy = BlankCopy();
  copy[0] = CellOf('A', 0x07);
  copy[1] = CellOf('B', 0x07);
  copy[2] = CellOf('C', 0x1E);  // yellow on blue
  copy[3] = CellOf('D', 0x1E);
  copy[80] = 0x8F00;                  // row 2: character 0, blinking bright white
  copy[24 * 80] = CellOf('S', 0x70);  // row 25 belongs to the status bar
  const std::vector<door::RepaintRun> runs = door::RepaintRuns(copy);

  ASSERT_EQ(runs.size(), 3u + 2u + 21u);
  EXPECT_EQ(runs[0], (door::RepaintRun{"AB", 7, 0, 0, 0}));
  EXPECT_EQ(runs[1], (door::RepaintRun{"CD", 14, 1, 0, 0}));
  EXPECT_EQ(runs[2], (door::RepaintRun{std::string(76, ' '), 7, 0, 0, 1}));
  EXPECT_EQ(runs[3], (door::RepaintRun{" ", 15, 0, 1, 0}));  // shown as a blank
  EXPECT_EQ(runs[4], (door::RepaintRun{std::string(79, ' '), 7, 0, 0, 1}));
  EXPECT_EQ(runs.back(), (door::RepaintRun{std::string(80, ' '), 7, 0, 0, 0}));  // row 23
}

TEST(RepaintRuns, ControlBytesNeverReachTheCaller) {
  screen::ScreenCopy copy = BlankCopy();
  const char controls[] = {0, 7, 8, 9, 10, 12, 13, 27};
  for (size_t i = 0; i < sizeof controls; ++i) copy[i] = CellOf(controls[i], 0x07);
  copy[10] = CellOf('\x03', 0x07);  // the heart glyph stays
  const std::string row = door::RepaintRuns(copy)[0].Text;
  EXPECT_EQ(row.substr(0, 11), std::string(10, ' ') + "\x03");
}

// A screen with text in several colours, blinking and not, on both screens.
void PaintSample(DoorContext& d) {
  screen::ClearScreen(d, 0);
  screen::PrintCoded(d, std::string_view("Title in yellow"),
                     {.Foreground = 14, .Row = 1, .Column = 3});
  screen::PrintCoded(d, std::string_view("blinking red"),
                     {.Foreground = 4, .Background = 2, .Blink = 1, .Row = 5, .Column = 70});
  screen::PrintCoded(d, std::string_view("last row"), {.Foreground = 11, .Row = 23, .Column = 73});
}

TEST(RepaintScreen, RestoresRowsOneToTwentyThreeInOneSendPerRun) {
  CallerLine line;
  PaintSample(line.d);
  screen::ScreenCopy copy{};
  screen::SaveScreen(line.d, copy);
  screen::ClearScreen(line.d, 0);
  screen::PrintCoded(line.d, std::string_view("something else"), {.Foreground = 12, .Row = 5});
  line.Sends();

  door::RepaintScreen(line.d, copy);
  const screen::ScreenCopy after = platform::CopyCells(line.d.Io.Console.Model);
  for (int i = 0; i < 23 * 80; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(after[i], copy[i]);
  }
  size_t positioned = 0;
  for (const std::string& send : line.Sends())
    if (send.rfind("\x1b[", 0) == 0 && send.find('f') != std::string::npos &&
        send.find("2J") == std::string::npos)
      ++positioned;
  EXPECT_EQ(positioned, door::RepaintRuns(copy).size());
}

TEST(RepaintScreen, BlinkingNulCellsRepaint) {
  CallerLine line;
  screen::ScreenCopy copy{};
  copy.fill(0x8F00);
  door::RepaintScreen(line.d, copy);
  EXPECT_EQ(line.LocalRow(12), std::string(80, ' '));
  EXPECT_EQ(platform::CellAt(line.d.Io.Console.Model, 12, 40).Attr, 0x8F);
}

TEST(ReturnToCall, ScreenCursorAndHalfTypedLineBack) {
  CallerLine line;
  PaintSample(line.d);
  line.d.Cursor = {.CursorRow = 7, .CursorCol = 12};
  line.d.Input.KeyBuffer = "hel";
  const door::SavedCall saved = door::SaveCall(line.d);
  screen::ClearScreen(line.d, 0);
  line.d.Input.KeyBuffer.clear();
  line.Say("\r");  // the caller's ENTER at the press-enter prompt
  line.Sends();

  door::ReturnToCall(line.d, saved);
  EXPECT_EQ(line.d.Input.KeyBuffer, "hel");
  EXPECT_EQ(line.d.Cursor.CursorRow, 7);
  EXPECT_EQ(line.d.Cursor.CursorCol, 12);
  EXPECT_EQ(line.LocalRow(1).substr(2, 15), "Title in yellow");
  // The caller's cursor goes back too: the last place the caller is sent to.
  const std::string sent = line.Received();
  const size_t back = sent.rfind("\x1b[7;12f");
  ASSERT_NE(back, std::string::npos) << sent;
  EXPECT_EQ(sent.find('f', back + 7), std::string::npos) << sent.substr(back);
}

// The sysop's Esc seven minutes (or more) into the chat: a lone Esc is a key once
// 50 ms have passed after it, so one fed with a later time stays pending until then.
void EscAfterMinutes(CallerLine& line, int minutes) {
  platform::FeedKeyBytes(line.d.Io.Console.Keys, "\x1b",
                         platform::MonotonicMs(line.d.Io.Clock) + minutes * 60000);
}

TEST(SysopChat, ChatMinutesAreGivenBack) {
  struct Case {
    int hour, minute, chat_minutes;
    std::string started, ended;
  };
  const Case cases[] = {{10, 0, 7, "10:00", "10:07"}, {23, 58, 5, "23:58", "00:03"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.started);
    CallerLine line;
    line.d.Io.Clock = platform::ManualClock(2026, 12, 22, c.hour, c.minute, 0);
    line.d.Startup.EntryMinute = platform::MinuteOfDay(line.d.Io.Clock);
    line.d.Time.KeyboardTimeout = 1000;
    line.d.Caller.TimeAdjust = 3;
    line.Say("hi there\r");
    line.Key("yo\r");
    EscAfterMinutes(line, c.chat_minutes);
    // Nobody answers the press-enter prompt after the chat: the keyboard time-out ends
    // the call there, after the minutes were given back.
    EXPECT_TRUE(CallEnds(line.d, [&] { door::SysopChat(line.d); }));
    EXPECT_EQ(line.d.Caller.TimeAdjust, 3 - c.chat_minutes);
    EXPECT_EQ(line.d.Input.ChatActive, 0);
    const std::string sent = line.Received();
    // A chat character goes out on its own in light green: ESC[r;cf ESC[1;32;40m x ESC[0m.
    std::string echoed;
    const std::regex chat_char("\x1b\\[\\d+;\\d+f\x1b\\[1;32;40m(.)\x1b\\[0m");
    for (std::sregex_iterator at(sent.begin(), sent.end(), chat_char), end; at != end; ++at)
      echoed += (*at)[1].str();
    EXPECT_NE(sent.find("Sysop CHAT active at " + c.started), std::string::npos);
    EXPECT_NE(sent.find("Sysop CHAT ended at " + c.ended), std::string::npos);
    // The sysop's line first (the local key goes first), then the caller's.
    EXPECT_EQ(echoed, "yohi there");
  }
}

TEST(SysopChat, ShownLocallyEvenWithTheDisplayOffAndTheCallersScreenComesBack) {
  CallerLine line;
  line.d.Caller.LocalDisplay = 0;
  screen::ApplyLocalDisplay(line.d);
  line.d.Time.KeyboardTimeout = 100;
  screen::PrintCoded(line.d, std::string_view("the caller's screen"), {.Row = 3, .Column = 1});
  // The sysop's Esc and the caller's ENTER in the first pass: the Esc goes first and
  // ends the chat, the ENTER answers the press-enter prompt after it.
  EscAfterMinutes(line, 0);
  platform::AdvanceClock(line.d.Io.Clock, 100);
  line.Say("\r");
  line.Received();
  door::SysopChat(line.d);
  const std::string sent = line.Received();
  const size_t ended = sent.find("Sysop CHAT ended at");
  ASSERT_NE(ended, std::string::npos);
  EXPECT_NE(sent.find("the caller's screen", ended), std::string::npos) << "painted back";
  EXPECT_EQ(line.d.Caller.LocalDisplay, 0);  // restored
  const platform::ScreenModel& shown = platform::DisplayedScreen(line.d.Io.Console);
  EXPECT_EQ(shown.Cells, platform::ScreenModel{}.Cells) << "the display is off again";
  EXPECT_FALSE(shown.CursorVisible);
  // The screen saved before the chat is the caller's, not a blank one: it goes back to
  // the caller and stays in the model.
  EXPECT_EQ(line.LocalRow(3).substr(0, 19), "the caller's screen");
}

TEST(SysopShell, NothingWithoutASysopTerminal) {
  CallerLine line;
  line.d.Input.KeyBuffer = "abc";
  door::SysopShell(line.d);
  EXPECT_EQ(line.Received(), "");
  EXPECT_EQ(line.d.Input.KeyBuffer, "abc");
}

// A sysop terminal on a pseudo-terminal whose far side is read all the time.
struct SysopTerminal {
  int Master = -1, Slave = -1;
  std::atomic<bool> Stop = false;
  std::thread Reader;
  SysopTerminal() {
    Master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(Master);
    unlockpt(Master);
    Slave = open(ptsname(Master), O_RDWR | O_NOCTTY);
    Reader = std::thread([this] {
      char buffer[4096];
      while (!Stop) {
        pollfd p{Master, POLLIN, 0};
        if (poll(&p, 1, 5) > 0 && read(Master, buffer, sizeof buffer) <= 0) break;
      }
    });
  }
  ~SysopTerminal() {
    Stop = true;
    Reader.join();
    close(Slave);
    close(Master);
  }
  bool Canonical() const {
    termios mode{};
    tcgetattr(Slave, &mode);
    return (mode.c_lflag & ICANON) != 0;
  }
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct ShellCall {
  testing_support::TempDir Dir;
  CallerLine Line;
  SysopTerminal Terminal;
  std::string Marker = Dir / "ran";
  explicit ShellCall(const std::string& then = "") {
    const std::string script = Dir / "shell";
    std::ofstream(script) << "#!/bin/sh\necho \"shell $1\" > " << Marker << "\n" << then << "\n";
    chmod(script.c_str(), 0755);
    Line.d.Io.Env.Values["SHELL"] = script;
    EXPECT_TRUE(platform::AttachConsole(Line.d.Io.Console, Terminal.Slave, Terminal.Slave));
  }
  ~ShellCall() { platform::DetachConsole(Line.d.Io.Console); }
};

TEST(SysopShell, RunsTheShellAndGivesTheCallBack) {
  ShellCall call;
  DoorContext& d = call.Line.d;
  d.Io.Clock = platform::ManualClock(2026, 12, 22, 10, 30, 0);
  d.Startup.EntryMinute = platform::MinuteOfDay(d.Io.Clock);
  d.Time.IdleSince = 1;
  d.Input.KeyBuffer = "half";
  d.Cursor = {.CursorRow = 4, .CursorCol = 9};
  call.Line.Say("\r");  // ENTER at the press-enter prompt afterwards
  door::SysopShell(d);

  EXPECT_EQ(ReadAll(call.Marker), "shell -i\n");  // an interactive shell ran
  EXPECT_EQ(d.Input.KeyBuffer, "half");
  EXPECT_EQ(d.Cursor.CursorRow, 4);
  EXPECT_EQ(d.Cursor.CursorCol, 9);
  EXPECT_EQ(d.Time.IdleSince, platform::SecondsOfDay(d.Io.Clock));
  EXPECT_FALSE(d.Io.Console.Suspended);
  EXPECT_FALSE(call.Terminal.Canonical());  // raw again for the door's keys
  const std::string sent = call.Line.Received();
  const size_t away = sent.find("Sysop has exited to DOS ...");
  const size_t back = sent.find("I'm back. Thanks for waiting!");
  ASSERT_NE(away, std::string::npos);
  ASSERT_NE(back, std::string::npos);
  EXPECT_LT(away, back);
}

TEST(SysopShell, CarrierLostDuringTheShellEndsTheCallAfterIt) {
  ShellCall call("sleep 0.5");
  DoorContext& d = call.Line.d;
  // The caller hangs up while the shell runs.
  std::thread caller([&call] {
    struct stat seen {};
    while (stat(call.Marker.c_str(), &seen) != 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    call.Line.HangUp();
  });
  EXPECT_TRUE(CallEnds(d, [&] { door::SysopShell(d); }));
  caller.join();
  EXPECT_EQ(call.Line.Received().find("I'm back"), std::string::npos);
  EXPECT_EQ(ReadAll(call.Marker), "shell -i\n");
  EXPECT_EQ(d.Caller.LocalMode, 1);
  EXPECT_FALSE(d.Io.Console.Suspended);
  platform::DetachConsole(d.Io.Console);
  EXPECT_TRUE(call.Terminal.Canonical());  // the sysop's terminal in its normal mode
}

}  // namespace
