/*
 * Checks how the door learns what terminal a caller has: first the functions that pick answers out
 * of raw bytes, then the whole probes over a socket pair. In the probe tests a thread plays the
 * terminal, reading until the request's end and then writing its answer, while the test's own
 * thread runs DetectAnsi or DetectCterm. Both sides share the far descriptor and the request text,
 * so the thread is joined before the test reads that descriptor itself. Tests of silence swap in a
 * manual clock and start no thread.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "door/start_door.h"
#include "platform/clock.h"
#include "platform/console/screen_model.h"
#include "platform/exits.h"
#include "tests/support/headless.h"

namespace {

using testing_support::HeadlessContext;

// Answers to the device attributes request ESC [ c, which end in "c"; kReport is an answer to ESC
// [ 6n, giving row 12, column 40.
constexpr std::string_view kCtermDa = "\x1b[=67;84;101;114;109;1;332c";
constexpr std::string_view kXtermDa = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
constexpr std::string_view kOtherEqDa = "\x1b[=73;99;121;84;101;114;109;1;0;0c";
constexpr std::string_view kReport = "\x1b[12;40R";

std::string Cat(std::initializer_list<std::string_view> parts) {
  std::string s;
  for (auto p : parts) s += p;
  return s;
}

// Both numbers, the escape and the final R are needed. A sequence broken off by a new escape must
// not hide the complete report after it, as in the row with 3;4.
TEST(HasCursorReport, CompleteReportsOnly) {
  struct Case {
    std::string bytes;
    bool want;
  };
  const Case kCases[] = {
      {"\x1b[1;1R", true},
      {Cat({"typed", kReport}), true},
      {Cat({kCtermDa, kReport}), true},
      {"\x1b[12;40", false},
      {"\x1b[;40R", false},
      {"\x1b[12;R", false},
      {"\x1b[12R", false},
      {"[12;40R", false},
      {"\x1b[\x1b[3;4R", true},
      {"", false},
  };
  for (const Case& c : kCases) {
    // PrintToString writes the control bytes as escapes, so a failure's trace does not move the
    // cursor of the terminal showing it.
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(door::HasCursorReport(c.bytes), c.want);
  }
}

// The semicolon after 109 is part of the match: "109;c" is accepted with nothing behind it, while
// "109c" is not. A byte that is neither digit nor semicolon, such as the x in "1x332c", spoils the
// answer.
TEST(IsCtermAnswer, OnlyCtermsDeviceAttributes) {
  struct Case {
    std::string bytes;
    bool want;
  };
  const Case kCases[] = {
      {Cat({kCtermDa, kReport}), true},
      {Cat({"abc\r", kCtermDa, kReport}), true},  // keys typed before
      {Cat({kReport, kCtermDa}), true},           // the answer after the report
      {"\x1b[=67;84;101;114;109;c", true},
      {Cat({kXtermDa, kReport}), false},
      {Cat({kOtherEqDa, kReport}), false},
      {Cat({"\x1b[?", kReport}), false},         // truncated answer
      {"\x1b[=67;84;101;114;109;1;332", false},  // no final c
      {"\x1b[=67;84;101;114;109;1x332c", false},
      {"\x1b[=67;84;101;114;109c", false},
      {"[=67;84;101;114;109;1;332c", false},
      {"", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(door::IsCtermAnswer(c.bytes), c.want);
  }
}

// An answer counts wherever it stands among typed keys and reports, but only when its final c has
// come. Complete answers of no known kind are told apart by their start: "?" gives Vt, even with
// no numbers, and the others here give Other. NoAnswer is kept for input without a complete
// answer.
TEST(FamilyOfAnswer, NamesEachFamily) {
  using door::TerminalFamily;
  struct Case {
    std::string bytes;
    TerminalFamily want;
  };
  const Case kCases[] = {
      {Cat({kCtermDa, kReport}), TerminalFamily::Cterm},
      {Cat({"yn", kReport, kCtermDa}), TerminalFamily::Cterm},
      {Cat({kOtherEqDa, kReport}), TerminalFamily::IcyTerm},
      {"\x1b[=73;99;121;84;101;114;109;c", TerminalFamily::IcyTerm},
      {Cat({"\x1b[?50;86;84;88c", kReport}), TerminalFamily::Ftelnet},
      {"\x1b[?50;86;84;88;1c", TerminalFamily::Vt},  // more classes: not fTelnet's answer
      {Cat({kXtermDa, kReport}), TerminalFamily::Vt},
      {"\x1b[?1;2c", TerminalFamily::Vt},
      {"\x1b[?c", TerminalFamily::Vt},
      {"\x1b[=1;2c", TerminalFamily::Other},
      {"\x1b[=67;84;101;114;c", TerminalFamily::Other},  // "Cter"
      {"\x1b[0c", TerminalFamily::Other},
      {Cat({"\x1b[?", kReport}), TerminalFamily::NoAnswer},  // truncated
      {"\x1b[=67;84;101;114;109;1;332", TerminalFamily::NoAnswer},
      {std::string(kReport), TerminalFamily::NoAnswer},
      {"yn12", TerminalFamily::NoAnswer},
      {"", TerminalFamily::NoAnswer},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(door::FamilyOfAnswer(c.bytes), c.want);
  }
}

TEST(FamilyName, ReadsBackWhatItWrites) {
  using door::TerminalFamily;
  for (TerminalFamily f : {TerminalFamily::NotAsked, TerminalFamily::NoAnswer,
                           TerminalFamily::Cterm, TerminalFamily::IcyTerm, TerminalFamily::Ftelnet,
                           TerminalFamily::Vt, TerminalFamily::Other}) {
    EXPECT_EQ(door::FamilyFromName(door::FamilyName(f)), f) << door::FamilyName(f);
  }
  // A name that is not in the list reads as Other, not as NotAsked or NoAnswer.
  EXPECT_EQ(door::FamilyFromName("teletype"), TerminalFamily::Other);
}

// A caller's terminal on the far end of a socketpair: once it has read the request
// (ending in "6n") it sends its answer in the given pieces, a little apart. A probe that
// ends at the answer or at a hang-up runs out none of its waits: the terminal ends each.
class ProbeTerminal : public ::testing::Test {
 protected:
  DoorContext d = HeadlessContext();
  int far_end = -1;
  // Filled by the terminal thread, which adds nothing more once it has begun to send its pieces.
  std::string request;
  std::thread terminal;

  void SetUp() override {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    far_end = fds[1];
    d.Io.Clock = platform::Clock{};  // real time: the terminal answers from a thread
    d.Caller.LocalMode = 0;
    d.Caller.AnsiMode = 0;
    const uint16_t status = callerlink::OpenLink(
        d.Io.Link, {.Kind = callerlink::LinkKind::Descriptor, .Fd = fds[0], .DevicePath = {}},
        {.Fossil = 1});
    ASSERT_EQ(status, callerlink::kFossilSignature);
  }
  // The join comes first because the thread still uses far_end and request; closing the descriptor
  // under it would break its reads and writes.
  void TearDown() override {
    if (terminal.joinable()) terminal.join();
    callerlink::CloseLink(d.Io.Link);
    close(far_end);
  }
  // Starts the terminal, once for each probe. The previous thread must have been joined, since
  // assigning to a std::thread that is still joinable ends the program. The probe that follows has
  // to send "6n", or the thread goes on waiting in read.
  void Answer(std::vector<std::string> pieces, bool hang_up = false) {
    terminal = std::thread([this, pieces, hang_up] {
      char buffer[64];
      // The request may come in several reads, so the search runs over all that was gathered and
      // finds a "6n" split between two of them.
      while (request.find("6n") == std::string::npos) {
        const ssize_t got = read(far_end, buffer, sizeof buffer);
        if (got <= 0) return;
        request.append(buffer, static_cast<size_t>(got));
      }
      for (const std::string& piece : pieces) {
        (void)!write(far_end, piece.data(), piece.size());
        // The pause lets the door read one piece before the next is written, so that sequences cut
        // in the middle really reach it in parts.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      // Shut down rather than closed: the door sees the hang-up, while far_end stays a valid
      // descriptor for TearDown to close.
      if (hang_up) shutdown(far_end, SHUT_RDWR);
    });
  }
  // What the door sent after the request of the last probe (the letter's erasure).
  std::string SentAfter() {
    // Call this after the terminal thread has finished its request, or the two would take bytes
    // from each other. MSG_DONTWAIT ends the loop when nothing is left, instead of blocking.
    std::string sent;
    char buffer[64];
    for (ssize_t n; (n = recv(far_end, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
      sent.append(buffer, static_cast<size_t>(n));
    return sent;
  }
  // Waits that no wake ended, and so ran their full time. The counters are never reset here, so a
  // test with several probes compares the difference.
  int64_t WaitsRunOut() const { return d.Input.CallerWaits - d.Input.CallerWakes; }
  bool InputLeft() {
    // Gives a late piece time to arrive before the link is pumped; without it, leftover input
    // could be missed.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    callerlink::PumpInput(d.Io.Link);
    return callerlink::CharWaiting(d.Io.Link) != 0;
  }
};

TEST_F(ProbeTerminal, DetectAnsiEndsAtTheReportAndPurgesTheRest) {
  // The report is cut between its row and column, so the door has to join the pieces before it can
  // recognise it.
  Answer({"\x1b[24;", "80R", "junk"});
  door::DetectAnsi(d);
  EXPECT_EQ(request, "\x1b[6n");
  EXPECT_EQ(d.Caller.AnsiMode, -1);
  EXPECT_EQ(WaitsRunOut(), 0) << "the probe waited past the report";
}

TEST_F(ProbeTerminal, FloodBeforeTheReportDoesNotStallTheProbe) {
  // 1 << 20 is 1,048,576 bytes, more than a socket pair usually holds, so the terminal's write can
  // finish only while the door keeps reading.
  Answer({std::string(1 << 20, 'x') + std::string(kReport)});
  door::DetectAnsi(d);
  EXPECT_EQ(d.Caller.AnsiMode, -1);
  EXPECT_EQ(WaitsRunOut(), 0) << "the probe slept through a wait in the flood";
}

// Both starting values are tried, 0 and then -1, because a probe that simply set one fixed value
// would pass with either alone.
TEST_F(ProbeTerminal, DetectAnsiWithoutAnswerKeepsTheDropFilesValue) {
  d.Io.Clock = platform::ManualClock(2026, 12, 22, 10, 0, 0);  // two silent tries, no wait
  door::DetectAnsi(d);
  EXPECT_EQ(d.Caller.AnsiMode, 0);
  d.Caller.AnsiMode = -1;
  door::DetectAnsi(d);
  EXPECT_EQ(d.Caller.AnsiMode, -1);
}

TEST_F(ProbeTerminal, LocalCallNeedsNoProbe) {
  d.Caller.LocalMode = 1;
  door::DetectAnsi(d);
  EXPECT_EQ(d.Caller.AnsiMode, -1);
}

TEST_F(ProbeTerminal, CtermVerdicts) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    int16_t want;
    door::TerminalFamily family;
    int64_t run_out = 0;  // the late answer's short wait, when no attributes answer came
  };
  using door::TerminalFamily;
  const std::vector<Case> kCases = {
      {"cterm", {Cat({kCtermDa, kReport})}, -1, TerminalFamily::Cterm},
      {"cterm split",
       {"\x1b[=67;84;1", "01;114;109;1;3", "32c\x1b[1", "2;40R"},
       -1,
       TerminalFamily::Cterm},
      {"keys typed before", {Cat({"yes\r", kCtermDa, kReport})}, -1, TerminalFamily::Cterm},
      {"answer after the report",
       {std::string(kReport), std::string(kCtermDa)},
       -1,
       TerminalFamily::Cterm},
      {"xterm", {Cat({kXtermDa, kReport})}, 0, TerminalFamily::Vt},
      {"icyterm", {Cat({kOtherEqDa, kReport})}, 0, TerminalFamily::IcyTerm},
      {"ftelnet", {Cat({"\x1b[?50;86;84;88c", kReport})}, 0, TerminalFamily::Ftelnet},
      {"truncated", {Cat({"\x1b[?", kReport})}, 0, TerminalFamily::NoAnswer, 1},
      {"cursor report only", {std::string(kReport)}, 0, TerminalFamily::NoAnswer, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // With the last case's "6n" still in it, the thread would skip its reading and answer before
    // the door had asked.
    request.clear();
    d.Caller.AnsiMode = -1;
    Answer(c.pieces);
    const int64_t run_out_before = WaitsRunOut();
    door::DetectCterm(d);
    EXPECT_EQ(WaitsRunOut() - run_out_before, c.run_out);
    // Needed before request and far_end are read below, and before the next case starts a new
    // thread.
    terminal.join();
    EXPECT_EQ(request, "\x1b[c\x1b[1;1H\xC3\xA9\x1b[6n");
    EXPECT_EQ(SentAfter(), "\x1b[1;1H\x1b[K");
    EXPECT_EQ(d.Startup.CtermTerminal, c.want);
    // The letter went out at column 1, so a UTF-8 terminal would have reported column 2; the
    // column 40 of these answers does not count as that.
    EXPECT_EQ(d.Startup.Utf8Terminal, 0);
    EXPECT_EQ(d.Startup.Family, c.family);
    EXPECT_FALSE(InputLeft()) << "probe answer would reach the next prompt";
  }
}

TEST_F(ProbeTerminal, CtermSilenceAndSwitchedOff) {
  d.Caller.AnsiMode = -1;
  d.Io.Clock = platform::ManualClock(2026, 12, 22, 10, 0, 0);
  const int64_t before = platform::MonotonicMs(d.Io.Clock);
  door::DetectCterm(d);
  EXPECT_EQ(d.Startup.CtermTerminal, 0);
  EXPECT_EQ(d.Startup.Family, door::TerminalFamily::NoAnswer);
  // Measured on the manual clock, so the limit of 2000 ms is on the time the probe lets pass
  // there, not on the test's own running time.
  EXPECT_LE(platform::MonotonicMs(d.Io.Clock) - before, 2000);

  // KARVEL_CTERM_MUSIC=0 and a caller without ANSI: nothing is sent at all.
  char buffer[16];
  // This also empties the far end, so that the read at the end of the test can find only what the
  // two probes below would send.
  EXPECT_EQ(SentAfter(), "\x1b[c\x1b[1;1H\xC3\xA9\x1b[6n\x1b[1;1H\x1b[K");  // the silent probe
  // Each round leaves a single reason not to probe: first the setting with ANSI on, then no
  // setting with ANSI off.
  for (bool off : {true, false}) {
    d.Io.Env = off ? platform::Environment{{{"KARVEL_CTERM_MUSIC", "0"}}} : platform::Environment{};
    d.Caller.AnsiMode = off ? -1 : 0;
    d.Io.Link.Utf8 = true;                        // left from an earlier call: no probe, CP437
    d.Startup.Family = door::TerminalFamily::Vt;  // left from an earlier probe
    door::DetectCterm(d);
    EXPECT_EQ(d.Startup.CtermTerminal, 0);
    EXPECT_EQ(d.Startup.Family, door::TerminalFamily::NotAsked);
    EXPECT_FALSE(d.Io.Link.Utf8);
  }
  // With the door's sending side shut, read returns 0 at once if nothing was sent; otherwise it
  // would block. Any bytes sent before would be returned first and fail the test.
  shutdown(d.Io.Link.OutFd, SHUT_WR);
  EXPECT_EQ(read(far_end, buffer, sizeof buffer), 0) << "a probe was sent";
}

// The letter é goes out as two UTF-8 bytes where the door's cursor stands (row 5,
// column 10 here): a UTF-8 terminal reports column 11, a CP437 one column 12. The sysop's
// KARVEL_CHARSET settles it without the letter; so does a row the door has text on.
TEST_F(ProbeTerminal, CharsetFromTheCursorReport) {
  struct Case {
    const char* name;
    const char* setting;
    std::string report;
    int16_t want;
    bool letter = true;
    int16_t col = 10;
    bool text_on_row = false;
  };
  // At column 79 the two possible reports would be columns 80 and 81, so the letter is not sent
  // and the result is 0. The text case puts its x at column 60, right of the cursor, where the ESC
  // [ K that clears the letter away would erase it too.
  const std::vector<Case> kCases = {
      {"utf-8", "", "\x1b[5;11R", -1},
      {"cp437", "", "\x1b[5;12R", 0},
      {"auto", "auto", "\x1b[5;11R", -1},
      {"not moved", "", "\x1b[5;10R", 0},
      {"set cp437", "cp437", "\x1b[5;11R", 0, false},
      {"set utf8", "UTF8", "\x1b[5;12R", -1, false},
      {"an unknown word", "latin1", "\x1b[5;11R", -1},
      {"no room on the row", "", "\x1b[5;80R", 0, false, 79},
      {"text on the row", "", "\x1b[5;11R", 0, false, 10, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    request.clear();
    // A fresh screen for each case, so that what one case leaves on row 5 cannot keep the letter
    // from the next.
    d.Io.Console.Model = platform::ScreenModel{};
    if (c.text_on_row) platform::PutCell(d.Io.Console.Model, 5, 60, {.Char = 'x', .Attr = 7});
    d.Io.Env = platform::Environment{{{"KARVEL_CHARSET", c.setting}}};
    d.Caller.AnsiMode = -1;
    d.Cursor.CursorRow = 5;
    d.Cursor.CursorCol = c.col;
    Answer({std::string(kXtermDa) + c.report});
    door::DetectCterm(d);
    terminal.join();
    const std::string at = "\x1b[5;" + std::to_string(c.col) + "H";
    // Without the letter the door still asks for attributes and a report, which is why the family
    // is found in every case.
    EXPECT_EQ(request, c.letter ? "\x1b[c" + at + "\xC3\xA9\x1b[6n" : "\x1b[c\x1b[6n");
    EXPECT_EQ(d.Startup.Utf8Terminal, c.want);
    EXPECT_EQ(d.Io.Link.Utf8, c.want == -1);
    EXPECT_EQ(d.Startup.Family, door::TerminalFamily::Vt);
    // The letter's cells blanked, the cursor back where it stood.
    EXPECT_EQ(SentAfter(), c.letter ? at + "\x1b[K" : "");
  }
}

// The numbers of an attributes answer are not taken for a column, and a report lacking its column
// is passed over: "5;R" followed by "2;7R" gives 7. Without a complete report the result is -1.
TEST(CursorReportColumn, FirstCompleteReport) {
  struct Case {
    std::string bytes;
    int want;
  };
  const Case kCases[] = {
      {"\x1b[5;11R", 11},
      {Cat({kXtermDa, "\x1b[1;2R"}), 2},
      {"yn\x1b[3;80R", 80},
      {"\x1b[5;R\x1b[2;7R", 7},
      {"\x1b[5;11", -1},
      {"\x1b[;11R", -1},
      {"", -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(door::CursorReportColumn(c.bytes), c.want);
  }
}

TEST_F(ProbeTerminal, HangUpEndsTheProbeAtOnce) {
  d.Caller.AnsiMode = -1;
  d.Time.CarrierWatch = 1;
  // No pieces, only the hang-up, which the thread makes after it has read the whole request, so
  // the door is already past its sending.
  Answer({}, true);
  EXPECT_THROW(door::DetectCterm(d), platform::CarrierGone);
  EXPECT_EQ(WaitsRunOut(), 0) << "the hang-up did not end the wait";
}

}  // namespace
