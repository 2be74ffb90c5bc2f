#include "platform/signals.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace platform {
namespace {

TEST(Signals, HangUpAndTerminationArriveOnTheDescriptor) {
  Signals s;
  CatchSignals(s);
  ASSERT_GE(s.Fd, 0);
  EXPECT_EQ(TakeSignal(s), SignalSeen::None);
  raise(SIGHUP);  // blocked: waits on the descriptor instead of ending the test
  EXPECT_EQ(TakeSignal(s), SignalSeen::HangUp);
  raise(SIGTERM);
  EXPECT_EQ(TakeSignal(s), SignalSeen::Terminate);
  raise(SIGINT);
  EXPECT_EQ(TakeSignal(s), SignalSeen::Terminate);
  EXPECT_EQ(TakeSignal(s), SignalSeen::None);
  raise(SIGPIPE);  // ignored
  // A signal left unread must not end the process when the signals are released.
  raise(SIGTERM);
  ReleaseSignals(s);
  EXPECT_EQ(s.Fd, -1);
  sigset_t blocked;
  sigprocmask(SIG_BLOCK, nullptr, &blocked);
  EXPECT_FALSE(sigismember(&blocked, SIGTERM));
  ReleaseSignals(s);  // twice is harmless
  signal(SIGPIPE, SIG_DFL);
}

TEST(Signals, ChildGetsDefaultsBack) {
  Signals s;
  CatchSignals(s);
  RestoreSignalsForChild();
  sigset_t blocked;
  sigprocmask(SIG_BLOCK, nullptr, &blocked);
  EXPECT_FALSE(sigismember(&blocked, SIGHUP));
  EXPECT_FALSE(sigismember(&blocked, SIGINT));
  struct sigaction pipe_action {};
  sigaction(SIGPIPE, nullptr, &pipe_action);
  EXPECT_EQ(pipe_action.sa_handler, SIG_DFL);
  ReleaseSignals(s);
}

}  // namespace
}  // namespace platform
