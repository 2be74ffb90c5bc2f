#include "door/node_monitor.h"

#include <unistd.h>

#include "link/choose_connection.h"
#include "platform/clock.h"
#include "platform/descriptor.h"
#include "screen/status_line.h"

namespace door {

namespace {

bool SameEndpoint(const callerlink::FdFacts& a, const callerlink::FdFacts& b) {
  if (!a.Open || !b.Open) return false;
  if (a.RDevice != 0 && a.RDevice == b.RDevice) return true;
  return a.Device == b.Device && a.Inode == b.Inode;
}

// Standard error is for the BBS's log. Where it is the caller's connection (a BBS that
// hands a door one pseudo-terminal for all three streams) or the sysop's terminal, a
// line there would land on a screen: the note is kept back.
bool StandardErrorIsAScreen(const DoorContext& d) {
  const callerlink::FdFacts err = callerlink::DescribeFd(STDERR_FILENO);
  for (int fd : {d.Io.Link.InFd, d.Io.Link.OutFd, d.Io.Console.InFd, d.Io.Console.OutFd})
    if (fd >= 0 && SameEndpoint(err, callerlink::DescribeFd(fd))) return true;
  return false;
}

}  // namespace

monitor::NodeFacts CurrentFacts(DoorContext& d) { return screen::MonitorFacts(d); }

void OpenMonitor(DoorContext& d) {
  if (d.Caller.LocalMode != 0) return;
  monitor::OpenMonitor(d.Monitor, d.Io.Env, d.Caller.NodeNumber);
  if (d.Monitor.Note.empty() || StandardErrorIsAScreen(d)) return;
  // Nothing to do when it cannot be written: the call goes on without a monitor either way.
  static_cast<void>(platform::WriteAll(STDERR_FILENO, "melodarc: " + d.Monitor.Note + "\n"));
}

int MonitorPollFd(DoorContext& d) { return monitor::MonitorPollFd(d.Monitor, d.Io.Console); }

bool ServiceMonitor(DoorContext& d) {
  return monitor::ServiceMonitor(d.Monitor, d.Io.Console, d.Io.Clock, CurrentFacts(d));
}

void RunMonitorShell(DoorContext& d) {
  monitor::RunMonitorShell(d.Monitor, d.Io.Console, d.Io.Clock, CurrentFacts(d), d.Io.Link,
                           d.Io.Signals);
}

void CloseMonitor(DoorContext& d) {
  monitor::CloseMonitor(d.Monitor, d.Io.Console, d.Caller.NodeNumber);
}

}  // namespace door
