// The sysop monitor of this node (monitor/monitor.h), driven with this door's console,
// clock, link and signals, and told the node's facts as they are now.
#pragma once
#include "context/door_context.h"
#include "monitor/monitor.h"

namespace door {

// The node, the caller's name and the minutes left, as the status bar counts them.
monitor::NodeFacts CurrentFacts(DoorContext& d);

// Remote calls only; never ends the call. A node that cannot listen says why on standard
// error ("melodarc: no monitor on node N: ..."), unless that is a screen.
void OpenMonitor(DoorContext& d);
// The monitor's descriptor for a wait. A call whose start asked for a monitor
// (Startup.MonitorAtFirstWait) begins to listen here, at the first wait: the caller's
// first screen goes out before the socket file is made.
int MonitorPollFd(DoorContext& d);
bool ServiceMonitor(DoorContext& d);
// The input loop about to sleep until a key comes: the sleep is counted, and the monitor
// learns that the door waits, where the cursor stands and what its row says. Nothing is
// told while keys already taken in wait to be acted on, since the sleep then ends at once.
void TellMonitorWaiting(DoorContext& d);
void RunMonitorShell(DoorContext& d);
void CloseMonitor(DoorContext& d);

}  // namespace door
