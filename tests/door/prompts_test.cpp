#include "door/prompts.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console/screen_model.h"
#include "platform/exits.h"
#include "platform/signals.h"
#include "screen/print_coded.h"
#include "tests/support/ansi_terminal.h"
#include "tests/support/caller_end.h"
#include "tests/support/headless.h"

namespace {

using testing_support::CallerEnd;
using testing_support::Count;
using testing_support::HeadlessContext;
using testing_support::TempDir;

constexpr std::string_view kPagePrompt = "Press (ENTER) to Continue or (E) to Exit";

// A caller with time left, so that the prompts' input loop does not end the call.
DoorContext CallerWithTime() {
  DoorContext d = HeadlessContext();
  d.Caller.AnsiMode = 0;
  d.Caller.ColorMode = 0;
  d.Caller.MinutesLeft = 60;
  d.Caller.MinutesRemaining = 60;
  d.Startup.EntryMinute = platform::MinuteOfDay(d.Io.Clock);
  d.Time.KeyboardTimeout = 300;
  return d;
}

std::string NumberedLines(int count, const char* end = "\r\n") {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + end;
  return text;
}

class DisplayFileCall : public ::testing::Test {
 protected:
  TempDir dir;
  DoorContext d = CallerWithTime();
  CallerEnd caller;

  std::string Show(const std::string& bytes, std::string_view typed = {}) {
    std::ofstream(dir / "show.txt", std::ios::binary) << bytes;
    caller.Connect(d, typed);
    std::string name = dir / "show.txt";
    door::DisplayFile(d, name, 0, 0);
    return caller.Finish(d);
  }
};

// The answer at the page prompt decides whether the file goes on, on a new page.
TEST_F(DisplayFileCall, PageAnswerStopsOrGoesOn) {
  struct Case {
    std::string typed;
    bool last_line_sent;
  };
  const Case kCases[] = {{"\r", true}, {"e", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "typed " << c.typed.size());
    d = CallerWithTime();
    CallerEnd one;
    std::ofstream(dir / "show.txt", std::ios::binary) << NumberedLines(22);
    one.Connect(d, c.typed);
    std::string name = dir / "show.txt";
    door::DisplayFile(d, name, 0, 0);
    const std::string sent = one.Finish(d);
    EXPECT_EQ(Count(sent, kPagePrompt), 1u) << sent;
    EXPECT_EQ(sent.find(std::string("line 22\0\r\n", 10)) != std::string::npos, c.last_line_sent);
    if (c.last_line_sent) {
      // Line 22 starts the new page at the top of the local screen.
      EXPECT_EQ(platform::RowText(d.Io.Console.Model, 1).substr(0, 7), "line 22");
      EXPECT_EQ(d.Cursor.CursorRow, 2);
    }
  }
}

TEST_F(DisplayFileCall, AnsiCallersCursorGoesHomeForTheNextPage) {
  // ESC[2J alone leaves the cursor where the page prompt was on most terminals.
  d.Caller.AnsiMode = -1;
  const std::string sent = Show(NumberedLines(22), "\r");
  const size_t line_22 = sent.find(std::string("line 22\0\r\n", 10));
  ASSERT_NE(line_22, std::string::npos);
  const size_t cleared = sent.rfind("\x1b[2J", line_22);
  ASSERT_NE(cleared, std::string::npos);
  EXPECT_LT(sent.find("\x1b[1;1f", cleared), line_22);
}

// A display file's text before its first colour sequence shows in the caller's
// terminal's own colours (the door's writes end in ESC[0m), and so on the local screen:
// on the first page and on the next.
TEST_F(DisplayFileCall, TextBeforeTheFilesColoursLooksAlikeOnBothScreens) {
  struct Case {
    std::string answer;
    std::string row1;
    uint8_t attr1;
  };
  const Case kCases[] = {{"e", "plain", 0x07}, {"\r", "page two", 0x07}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.row1);
    d = CallerWithTime();
    d.Caller.AnsiMode = -1;
    d.Caller.ColorMode = -1;
    CallerEnd one;
    std::ofstream(dir / "show.txt", std::ios::binary) << "plain\r\n\x1b[1;33myellow\r\n"
                                                      << NumberedLines(19) << "page two\r\n";
    one.Connect(d, c.answer);
    std::string name = dir / "show.txt";
    door::DisplayFile(d, name, 0, 0);
    testing_support::AnsiTerminal terminal;
    terminal.Feed(one.Finish(d));
    EXPECT_EQ(platform::RowText(d.Io.Console.Model, 1).substr(0, c.row1.size()), c.row1);
    EXPECT_EQ(platform::CellAt(d.Io.Console.Model, 1, 1).Attr, c.attr1);
    const std::string differences =
        testing_support::ScreenDifferences(d.Io.Console.Model, terminal);
    EXPECT_TRUE(differences.empty()) << differences;
  }
}

TEST_F(DisplayFileCall, PositionedFileInOnePiece) {
  const std::string sent = Show("one\r\ntwo\r\nthree\r\nfour\r\n\x1b[Cfive\r\nsix\r\n");
  EXPECT_NE(sent.find(std::string("onetwothreefour\x1b[Cfivesix\0", 26)), std::string::npos)
      << sent;
  EXPECT_EQ(Count(sent, kPagePrompt), 0u);
  EXPECT_EQ(d.Cursor.CursorRow, 6);
}

TEST_F(DisplayFileCall, BytesPassUnchangedWhateverTheLineEnds) {
  // Bare LF, a NUL inside a line, a 1 MiB line and bytes that look like colour codes.
  const std::string long_line(1 << 20, '#');
  const std::string file = std::string("a\0b\n", 4) + long_line + "\n{red} ^x^ \xdb\xb0\r\n";
  const std::string sent = Show(file);
  EXPECT_NE(sent.find(std::string("a\0b\0\r\n", 6)), std::string::npos);
  EXPECT_NE(sent.find(long_line + std::string("\0\r\n", 3)), std::string::npos);
  EXPECT_NE(sent.find(std::string("{red} ^x^ \xdb\xb0\0\r\n", 15)), std::string::npos);
  EXPECT_EQ(d.Cursor.CursorRow, 4);
}

TEST_F(DisplayFileCall, MissingFileAndTrimmedName) {
  caller.Connect(d);
  std::string name = "  " + (dir / "ascii.mus") + " ";
  door::DisplayFile(d, name, 0, 0);
  EXPECT_EQ(name, dir / "ascii.mus");
  const std::string sent = caller.Finish(d);
  EXPECT_NE(sent.find("File not found!"), std::string::npos) << sent;

  std::ofstream(dir / "ascii.mus", std::ios::binary) << "hello\r\n";
  CallerEnd again;
  again.Connect(d);
  name = "  " + (dir / "ascii.mus") + " ";
  door::DisplayFile(d, name, 0, 0);
  const std::string shown = again.Finish(d);
  EXPECT_EQ(shown.find("File not found!"), std::string::npos);
  EXPECT_NE(shown.find(std::string("hello\0\r\n", 8)), std::string::npos);
}

TEST_F(DisplayFileCall, AnsiPromptOnRowTwentyThreeRemovedAfterEnter) {
  d.Caller.AnsiMode = -1;
  d.Caller.ColorMode = -1;
  caller.Connect(d, "\r");
  d.Cursor.CursorRow = 10;
  d.Cursor.CursorCol = 5;
  door::PressEnter(d);
  EXPECT_EQ(d.Cursor.CursorRow, 10);
  EXPECT_EQ(d.Cursor.CursorCol, 5);
  EXPECT_EQ(platform::RowText(d.Io.Console.Model, 23), std::string(80, ' '));
  const std::string sent = caller.Finish(d);
  EXPECT_NE(sent.find("ENTER"), std::string::npos);
  EXPECT_NE(sent.find("\x1b[23;"), std::string::npos) << sent;
}

// After the prompt on row 23 is removed, the caller's cursor is back where the text
// stood, with the model's: line ends that follow start there, on 24 rows as on 25.
TEST_F(DisplayFileCall, AnsiPromptGivesTheCallersCursorBack) {
  struct Case {
    bool or_exit;
    int rows;
    int16_t row, col;
  };
  constexpr Case kCases[] = {{false, 25, 10, 5},
                             {false, 24, 22, 1},
                             {true, 24, 22, 1},
                             {true, 25, 23, 40},
                             {false, 24, 23, 7}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << (c.or_exit ? "PressEnterOrExit" : "PressEnter") << ", "
                                      << c.rows << " rows, from " << c.row << "," << c.col);
    d = CallerWithTime();
    d.Caller.AnsiMode = -1;
    d.Caller.ColorMode = -1;
    CallerEnd one;
    one.Connect(d, "\r");
    testing_support::AnsiTerminal terminal(c.rows);
    screen::PrintCoded(d, std::string_view("text"), {.Foreground = 10, .Row = c.row, .Column = 1});
    screen::PrintCoded(d, std::string_view(), {.Foreground = 15, .Column = c.col});
    if (c.or_exit)
      door::PressEnterOrExit(d);
    else
      door::PressEnter(d);
    screen::NewLines(d, 2);
    terminal.Feed(one.Finish(d));
    EXPECT_EQ(testing_support::CursorDifference(d.Cursor, terminal), "");
    const std::string differences =
        testing_support::ScreenDifferences(d.Io.Console.Model, terminal);
    EXPECT_TRUE(differences.empty()) << differences;
  }
}

TEST_F(DisplayFileCall, PlainPromptAtRowTwentyThreeGetsOneLineEnd) {
  caller.Connect(d, "\r");
  d.Cursor.CursorRow = 23;
  door::PressEnter(d);
  const std::string sent = caller.Finish(d);
  const std::string prompt = std::string(27, ' ') + " Press (ENTER) to Continue ";
  const size_t at = sent.find(prompt);
  ASSERT_NE(at, std::string::npos) << sent;
  // One line end: NewLines once at the bottom row, which sends its two CR LF pairs
  // there (a second line end would make four).
  EXPECT_EQ(Count(sent.substr(0, at), "\r\n"), 2u) << sent;
}

// The two-second pause after "File not found!" must not hold a caller who hung up, nor
// a BBS that ends the call with SIGHUP.
TEST_F(DisplayFileCall, PauseEndsAtAHangUp) {
  std::string name = dir / "missing.mus";
  for (bool by_signal : {false, true}) {
    SCOPED_TRACE(by_signal ? "SIGHUP in a local call" : "caller gone, watch on");
    const int64_t start = platform::MonotonicMs(d.Io.Clock);
    if (by_signal) {
      d.Caller.LocalMode = 1;
      platform::CatchSignals(d.Io.Signals);
      ASSERT_EQ(raise(SIGHUP), 0);
      EXPECT_THROW(door::DisplayFile(d, name, 0, 0), platform::CarrierGone);
      platform::ReleaseSignals(d.Io.Signals);
    } else {
      caller.Connect(d);
      d.Time.CarrierWatch = 1;
      caller.HangUp();
      EXPECT_THROW(door::DisplayFile(d, name, 0, 0), platform::CarrierGone);
      d.Time.CarrierWatch = 0;
      caller.Finish(d);
    }
    // The manual clock moves on only by what the door sleeps: nothing of the pause.
    EXPECT_EQ(platform::MonotonicMs(d.Io.Clock) - start, 0);
  }
}

}  // namespace
