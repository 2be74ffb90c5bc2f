/*
 * Runs a door with a headless console against its monitor socket and checks what a monitor on the
 * other end learns. MonitoredDoor prepares the call, OpenMonitor starts listening, and a
 * FakeMonitor connects and sends a Query or Attach frame. The tests call ServiceMonitor themselves
 * before they read the answer. Output and the input loop's sleeps are then expected to reach an
 * attached monitor without further service calls.
 */
#include "door/node_monitor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "door/input/input_line.h"
#include "screen/print_coded.h"
#include "tests/support/caller_end.h"
#include "tests/support/fake_monitor.h"
#include "tests/support/headless.h"

namespace {

using monitor::FrameType;
using testing_support::FakeMonitor;

// Member order matters: Here is built from Dir.Path, so Dir has to come first. The destructor's
// body closes the monitor while the context and the directory still exist.
struct MonitoredDoor {
  testing_support::TempDir Dir;
  testing_support::InDirectory Here{Dir.Path};
  DoorContext D = testing_support::HeadlessContext();
  MonitoredDoor() {
    // A local call gets no monitor, so the fixture stands for a remote one.
    D.Caller.LocalMode = 0;
    D.Caller.NodeNumber = 3;
    D.Caller.UserName = "Jane Caller";
    D.Caller.MinutesLeft = 60;
    // Time left is counted from this minute, so a test that moves the clock on sees fewer than 60
    // minutes.
    D.Startup.EntryMinute = platform::MinuteOfDay(D.Io.Clock);
    // The %N is replaced by the node number. Path() spells out the result for node 3, so the two
    // must change together.
    D.Io.Env.Values["KARVEL_MONITOR"] = Dir / "node%N.sock";
  }
  ~MonitoredDoor() { door::CloseMonitor(D); }
  std::string Path() const { return Dir / "node3.sock"; }
};

TEST(NodeMonitor, LocalCallListensOnNothing) {
  MonitoredDoor door_run;
  door_run.D.Caller.LocalMode = 1;
  door::OpenMonitor(door_run.D);
  EXPECT_EQ(door::MonitorPollFd(door_run.D), -1);
  // lstat looks at the directory entry itself, so even a dangling link left at the path would fail
  // the test.
  struct stat st {};
  EXPECT_NE(::lstat(door_run.Path().c_str(), &st), 0);
}

// Standard error pointed at fd for the length of a test.
struct StandardErrorTo {
  // Member initialisers run before the constructor's body, so this copies the old standard error
  // before dup2 replaces it. The fd passed in stays the caller's to close.
  int Saved = ::dup(STDERR_FILENO);
  explicit StandardErrorTo(int fd) { ::dup2(fd, STDERR_FILENO); }
  ~StandardErrorTo() {
    ::dup2(Saved, STDERR_FILENO);
    ::close(Saved);
  }
};

TEST(NodeMonitor, ANodeWithoutItsSocketSaysSoOnStandardErrorNeverOnAScreen) {
  for (const bool err_is_caller : {false, true}) {
    SCOPED_TRACE(err_is_caller ? "standard error is the caller's link" : "a log file");
    MonitoredDoor door_run;
    DoorContext& d = door_run.D;
    monitor::MonitorState running;  // a door of the same node that still runs
    // The same environment and node number give the same socket path, so the door under test finds
    // it taken.
    monitor::OpenMonitor(running, d.Io.Env, 3);
    ASSERT_TRUE(running.Note.empty()) << running.Note;
    testing_support::CallerEnd caller(d, SOCK_STREAM);
    const std::string log_path = door_run.Dir / "stderr.log";
    const platform::OwnedFd log(::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    {
      // The inner block puts standard error back before the checks below, so their failure
      // messages don't end up in the log or on the caller's link.
      StandardErrorTo err(err_is_caller ? caller.DoorFd : log.Get());
      door::OpenMonitor(d);
    }
    EXPECT_EQ(door::MonitorPollFd(d), -1);
    std::stringstream logged;
    logged << std::ifstream(log_path).rdbuf();
    const std::string line =
        "melodarc: no monitor on node 3: " + door_run.Path() +
        " is in use by a running door (the call goes on without a monitor; nodes that share a "
        "node number need a KARVEL_MONITOR each)\n";
    // When standard error is the caller's link the log stays empty, and the next check shows that
    // the message was held back from the caller too.
    EXPECT_EQ(logged.str(), err_is_caller ? "" : line);
    EXPECT_EQ(caller.All(), "") << "nothing of it reaches the caller";
    EXPECT_FALSE(std::filesystem::exists("KARVEL.ERR"));
    platform::Console no_console;
    // The fixture's destructor closes the monitor of its own context, not this one.
    monitor::CloseMonitor(running, no_console, 3);
  }
}

TEST(NodeMonitor, FactsAreTheNodesAsTheyAreNow) {
  MonitoredDoor door_run;
  DoorContext& d = door_run.D;
  door::OpenMonitor(d);
  platform::AdvanceClock(d.Io.Clock, 5 * 60 * 1000);  // five minutes into the call
  FakeMonitor query(door_run.Path());
  query.Send(FrameType::Query);
  door::ServiceMonitor(d);
  door::ServiceMonitor(d);
  const std::vector<monitor::Frame> answer = query.Receive();
  // ASSERT, because answer[0] below needs a frame to be there.
  ASSERT_EQ(answer.size(), 1u);
  // 60 minutes at entry less the 5 the clock was moved on.
  EXPECT_EQ(monitor::ParseFacts(answer[0].Payload), (monitor::NodeFacts{3, "Jane Caller", 55}));
}

TEST(NodeMonitor, WhatTheDoorWritesReachesTheMonitorAtOnce) {
  MonitoredDoor door_run;
  DoorContext& d = door_run.D;
  door::OpenMonitor(d);
  FakeMonitor sysop(door_run.Path());
  sysop.Send(FrameType::Attach);
  door::ServiceMonitor(d);
  door::ServiceMonitor(d);
  // Takes in what attaching brought, so that the next Receive has the printed text to collect.
  sysop.Receive();
  // No wait and no service in between: the output itself hands the bytes over.
  screen::PrintCoded(d, std::string_view("Hello caller"), {.Foreground = 14, .NewLine = 1});
  sysop.Receive();
  EXPECT_NE(sysop.Row(1).find("Hello caller"), std::string::npos);
}

TEST(NodeMonitor, TheInputLoopTellsEachSleepWithWhatItHadReadAndSent) {
  MonitoredDoor door_run;
  DoorContext& d = door_run.D;
  // Enough time for the input loop not to end the call, and a keyboard time-out far beyond the
  // prompt's limit of 3 seconds.
  d.Caller.MinutesRemaining = 60;
  d.Time.KeyboardTimeout = 300;
  testing_support::CallerEnd caller;
  caller.Connect(d, "ab");  // typed before the prompt: taken in before the first wait
  door::OpenMonitor(d);
  FakeMonitor sysop(door_run.Path());
  sysop.Send(FrameType::Attach);
  door::ServiceMonitor(d);
  door::ServiceMonitor(d);
  sysop.Receive();
  // Both keys taken with no sleep between (the second was there already); then one sleep,
  // through the seconds in which no watch acts, to the time limit.
  door::InputLine(d, {.MaxLength = 10, .TimeLimit = 3, .Prompt = "Name: ", .Echo = 1});
  // The value left by a prompt that ran out of time, in place of the "ab" already typed.
  EXPECT_EQ(d.Input.KeyBuffer, "-1");
  std::vector<monitor::WaitState> waits;
  // Other frame types can arrive in between, so the sleeps are picked out by type.
  for (const monitor::Frame& f : sysop.Receive())
    if (f.Type == FrameType::Waiting) waits.push_back(*monitor::DecodeWaitState(f.Payload));
  // A loop that woke each second until the limit would report several sleeps here.
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_EQ(waits[0].Sleeps, 1u);
  EXPECT_EQ(waits[0].Line, "Name: ab");
  EXPECT_EQ(waits[0].Row, 1);
  // "Name: " and "ab" fill columns 1 to 8, so the cursor waits in column 9.
  EXPECT_EQ(waits[0].Col, 9);
  EXPECT_EQ(waits[0].CallerRead, 2u);
  EXPECT_EQ(waits[0].KeysRead, 0u);
  // All() is read after InputLine has returned, so equal totals also mean that the time-out sent
  // the caller nothing more.
  EXPECT_EQ(waits[0].CallerSent, caller.All().size()) << "all it said before it slept";
  EXPECT_EQ(waits[0].TerminalSent, 0u) << "a headless console";

  // The display off: where, but not what the caller's row says.
  platform::SetDisplayOff(d.Io.Console, true);
  door::InputLine(d, {.MaxLength = 10, .TimeLimit = 1, .Prompt = "Again: ", .Echo = 1});
  waits.clear();
  for (const monitor::Frame& f : sysop.Receive())
    if (f.Type == FrameType::Waiting) waits.push_back(*monitor::DecodeWaitState(f.Payload));
  ASSERT_EQ(waits.size(), 1u);
  // The count runs on from the first prompt; it does not restart with each InputLine.
  EXPECT_EQ(waits[0].Sleeps, 2u);
  EXPECT_EQ(waits[0].Line, "");
  // The second prompt follows on the same row: 8 columns of "Name: ab" and 7 of "Again: " put the
  // cursor in column 16.
  EXPECT_EQ(waits[0].Col, 16) << "after \"Name: ab\"";
}

}  // namespace
