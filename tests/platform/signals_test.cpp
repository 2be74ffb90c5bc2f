#include "platform/signals.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace platform {
namespace {

TEST(Signals, HangUpAndTerminationArriveOnTheDescriptor) {
  Signals s;
  CatchSignals(s);
  ASSERT_TRUE(s.Fd.IsOpen());
  EXPECT_EQ(TakeSignal(s), SignalSeen::None);
  ASSERT_EQ(raise(SIGHUP), 0);  // blocked: waits on the descriptor instead of ending the test
  EXPECT_EQ(TakeSignal(s), SignalSeen::HangUp);
  ASSERT_EQ(raise(SIGTERM), 0);
  EXPECT_EQ(TakeSignal(s), SignalSeen::Terminate);
  ASSERT_EQ(raise(SIGINT), 0);
  EXPECT_EQ(TakeSignal(s), SignalSeen::Terminate);
  EXPECT_EQ(TakeSignal(s), SignalSeen::None);
  ASSERT_EQ(raise(SIGPIPE), 0);  // ignored
  // A signal left unread must not end the process when the signals are released.
  ASSERT_EQ(raise(SIGTERM), 0);
  ReleaseSignals(s);
  EXPECT_FALSE(s.Fd.IsOpen());
  sigset_t blocked;
  sigprocmask(SIG_BLOCK, nullptr, &blocked);
  EXPECT_FALSE(sigismember(&blocked, SIGTERM));
  ReleaseSignals(s);  // twice is harmless
  ASSERT_NE(signal(SIGPIPE, SIG_DFL), SIG_ERR);
}

TEST(Signals, AChildStartsWithoutTheCaughtOnesBlocked) {
  sigset_t usr1;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  sigprocmask(SIG_BLOCK, &usr1, nullptr);  // blocked before: stays so for the child
  Signals s;
  CatchSignals(s);
  const sigset_t child = ChildSignalMask();
  for (int signo : {SIGHUP, SIGTERM, SIGINT}) EXPECT_FALSE(sigismember(&child, signo)) << signo;
  EXPECT_TRUE(sigismember(&child, SIGUSR1));
  sigset_t blocked;
  sigprocmask(SIG_BLOCK, nullptr, &blocked);
  EXPECT_TRUE(sigismember(&blocked, SIGHUP)) << "this process keeps them blocked";
  ReleaseSignals(s);
  sigprocmask(SIG_UNBLOCK, &usr1, nullptr);
  ASSERT_NE(signal(SIGPIPE, SIG_DFL), SIG_ERR);
}

}  // namespace
}  // namespace platform
