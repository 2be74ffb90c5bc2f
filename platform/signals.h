// SIGHUP, SIGTERM and SIGINT as readable events on a descriptor (signalfd), so the
// poll loop sees them between its steps; SIGPIPE is ignored.
#pragma once
#include <signal.h>

#include "platform/descriptor.h"

namespace platform {

enum class SignalSeen { None, HangUp, Terminate };

struct Signals {
  OwnedFd Fd;
  SignalSeen Taken = SignalSeen::None;  // the last one TakeSignal gave: the call is ending
};

void CatchSignals(Signals& signals);      // blocks the three and opens the signalfd
SignalSeen TakeSignal(Signals& signals);  // without waiting; each signal once
// True once a signal waits or has been taken: every pause and wait ends at once then.
bool SignalArrived(const Signals& signals);
// The signal mask a child process starts with: this one's, without the three.
sigset_t ChildSignalMask();
void ReleaseSignals(Signals& signals);

}  // namespace platform
