// What every wait of the door acts on at once, whatever it waits for: SIGHUP and SIGTERM
// end the call as a lost carrier does, the sysop's F8 as F8 does, with the sysop's keys
// before it carried out in order.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "door/caller_wait.h"
#include "door/input/input_line.h"
#include "platform/exits.h"
#include "platform/signals.h"
#include "screen/output.h"
#include "tests/door/caller_line.h"

namespace {

using testing_support::CallerLine;

constexpr std::string_view kUp = "\x1b[A";
constexpr std::string_view kF8 = "\x1b[19~";
constexpr std::string_view kF10 = "\x1b[21~";

// A caller who has stopped reading, on a small socket buffer, and a sysop terminal that
// is a pipe the test types into.
struct StalledCall {
  CallerLine Line{SOCK_STREAM};
  DoorContext& d = Line.d;
  int Keys[2] = {-1, -1};
  StalledCall() {
    Line.Stop = true;
    Line.Reader.join();
    const int small = 4096;
    setsockopt(Line.DoorFd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    if (pipe(Keys) != 0) return;
    fcntl(Keys[0], F_SETFL, O_NONBLOCK);
    d.Io.Console.InFd = Keys[0];
  }
  ~StalledCall() {
    d.Io.Console.InFd = -1;
    for (int fd : Keys) close(fd);
  }
  void Type(std::string_view keys) const {
    ASSERT_EQ(write(Keys[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
};

const std::string kScreenful(256 * 1024, 'x');  // far more than the socket takes

TEST(Waits, TheSysopsF8EndsASendToACallerWhoDoesNotRead) {
  StalledCall call;
  call.Type(std::string(kUp) + std::string(kUp) + "a" + std::string(kF10) + std::string(kF8));
  EXPECT_THROW(screen::SendRemote(call.d, kScreenful), platform::SysopLeaves);
  // Ended by the key, not given up as a hang-up. Nothing more is waited for, the goodbye
  // neither: the limit of its wait cannot undo that.
  EXPECT_FALSE(call.d.Io.Link.HungUp);
  EXPECT_EQ(call.d.Io.Link.DropAfterMs, 0);
  // As the program's one catch does: the keys up to F8 in order (no chat for F10, no
  // typing), then F8.
  EXPECT_THROW(door::LeaveAtSysopsF8(call.d), platform::ProgramEnd);
  EXPECT_EQ(call.d.Caller.TimeAdjust, -10);
  EXPECT_EQ(call.d.Input.ChatActive, 0);
}

TEST(Waits, ASignalEndsASendToACallerWhoDoesNotRead) {
  for (const int signo : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(signo);
    StalledCall call;
    platform::CatchSignals(call.d.Io.Signals);
    ASSERT_EQ(pthread_kill(pthread_self(), signo), 0);  // blocked: read from the signalfd
    EXPECT_THROW(screen::SendRemote(call.d, kScreenful), platform::CarrierGone);
    // Ended by the signal, not given up as a hang-up.
    EXPECT_NE(call.d.Io.Signals.Taken, platform::SignalSeen::None);
    EXPECT_FALSE(call.d.Io.Link.HungUp);
    EXPECT_EQ(call.d.Io.Link.DropAfterMs, 0) << "nothing more is waited for";
    platform::ReleaseSignals(call.d.Io.Signals);
  }
}

TEST(Waits, OtherKeysAreKeptForTheInputLoopAndTheSendGoesOn) {
  StalledCall call;
  call.Type(std::string(kUp) + "7");
  call.d.Io.Link.SendStallMs = 300;  // the caller never reads: given up as a hang-up
  EXPECT_THROW(screen::SendRemote(call.d, kScreenful), platform::CarrierGone);
  EXPECT_TRUE(call.d.Io.Link.HungUp);
  ASSERT_EQ(call.d.Io.Console.Keys.Keys.size(), 2u);
  EXPECT_EQ(call.d.Io.Console.Keys.Keys[0], std::string("\0\x48", 2));
  EXPECT_EQ(call.d.Io.Console.Keys.Keys[1], "7");
}

TEST(Waits, TheSysopsF8EndsAProbeOfTheCallersTerminal) {
  StalledCall call;
  call.Type(kF8);
  EXPECT_THROW(door::ReadCallerFor(call.d, 2000, [](std::string_view) { return false; }),
               platform::ProgramEnd);
}

}  // namespace
