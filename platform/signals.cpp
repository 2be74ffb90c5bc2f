// Hang-up and termination signals read from a signalfd inside the poll loop.
#include "platform/signals.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace platform {

namespace {

constexpr int kCaught[] = {SIGHUP, SIGTERM, SIGINT};

sigset_t CaughtSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signo : kCaught) sigaddset(&set, signo);
  return set;
}

}  // namespace

void CatchSignals(Signals& signals) {
  ReleaseSignals(signals);
  signals.Taken = SignalSeen::None;
  sigset_t set = CaughtSet();
  sigprocmask(SIG_BLOCK, &set, nullptr);
  signals.Fd.Reset(signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC));
  // Without the descriptor nobody would read them: blocked, the BBS could not end the
  // door; their default action ends it instead.
  if (!signals.Fd.IsOpen()) sigprocmask(SIG_UNBLOCK, &set, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);  // a gone caller shows as a write error, not a death
}

SignalSeen TakeSignal(Signals& signals) {
  if (!signals.Fd.IsOpen()) return SignalSeen::None;
  signalfd_siginfo info{};
  for (;;) {
    ssize_t n = read(signals.Fd.Get(), &info, sizeof info);
    if (n < 0 && errno == EINTR) continue;
    if (n != static_cast<ssize_t>(sizeof info)) return SignalSeen::None;
    if (info.ssi_signo == SIGHUP) return signals.Taken = SignalSeen::HangUp;
    if (info.ssi_signo == SIGTERM || info.ssi_signo == SIGINT)
      return signals.Taken = SignalSeen::Terminate;
  }
}

bool SignalArrived(const Signals& signals) {
  if (signals.Taken != SignalSeen::None) return true;
  if (!signals.Fd.IsOpen()) return false;
  pollfd p{signals.Fd.Get(), POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

sigset_t ChildSignalMask() {
  sigset_t mask;
  sigprocmask(SIG_BLOCK, nullptr, &mask);
  for (int signo : kCaught) sigdelset(&mask, signo);
  return mask;
}

void ReleaseSignals(Signals& signals) {
  if (!signals.Fd.IsOpen()) return;
  signals.Fd.Reset();
  // Signals still pending are consumed first: unblocking them would end the process by
  // their default action instead of the door's orderly way out.
  sigset_t set = CaughtSet();
  timespec zero{0, 0};
  while (sigtimedwait(&set, nullptr, &zero) > 0) {
  }
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace platform
