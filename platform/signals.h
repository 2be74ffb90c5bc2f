// SIGHUP, SIGTERM and SIGINT as readable events on a descriptor (signalfd), so the
// poll loop sees them between its steps; SIGPIPE is ignored.
#pragma once

namespace platform {

enum class SignalSeen { None, HangUp, Terminate };

struct Signals {
  int Fd = -1;
};

void CatchSignals(Signals& signals);      // blocks the three and opens the signalfd
SignalSeen TakeSignal(Signals& signals);  // without waiting
void RestoreSignalsForChild();            // in a forked child before exec
void ReleaseSignals(Signals& signals);

}  // namespace platform
