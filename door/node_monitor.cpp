#include "door/node_monitor.h"

#include "door/tell_sysop.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/console/screen_model.h"
#include "screen/output.h"
#include "screen/status_line.h"

namespace door {

monitor::NodeFacts CurrentFacts(DoorContext& d) { return screen::MonitorFacts(d); }

void OpenMonitor(DoorContext& d) {
  if (d.Caller.LocalMode != 0) return;
  monitor::OpenMonitor(d.Monitor, d.Io.Env, d.Caller.NodeNumber);
  // The call goes on without a monitor: the sysop learns why, and that two nodes with one
  // number want a KARVEL_MONITOR each.
  if (!d.Monitor.Note.empty())
    TellSysop(d, d.Monitor.Note +
                     " (the call goes on without a monitor; nodes that share a node number need "
                     "a KARVEL_MONITOR each)");
}

int MonitorPollFd(DoorContext& d) {
  if (d.Startup.MonitorAtFirstWait) {
    // Cleared before the open, so one that fails or throws is not tried again at every later wait.
    d.Startup.MonitorAtFirstWait = false;
    OpenMonitor(d);
  }
  return monitor::MonitorPollFd(d.Monitor, d.Io.Console);
}

bool ServiceMonitor(DoorContext& d) {
  return monitor::ServiceMonitor(d.Monitor, d.Io.Console, d.Io.Clock, CurrentFacts(d));
}

void TellMonitorWaiting(DoorContext& d) {
  const platform::KeyDecoder& keys = d.Io.Console.Keys;
  if (!keys.Keys.empty() || !keys.Pending.empty() || d.Input.HeldRemote != 0 ||
      !d.Io.Link.Received.empty())
    return;
  const platform::ScreenModel& model = d.Io.Console.Model;
  monitor::WaitState state{.Row = model.Row,
                           .Col = model.Col,
                           .CallerRead = d.Io.Link.BytesRead,
                           .KeysRead = d.Io.Console.BytesRead + d.Monitor.KeyBytes,
                           .CallerSent = d.Io.Link.BytesSent,
                           .TerminalSent = d.Io.Console.BytesWritten,
                           .Line = {}};
  // With the local display off nothing of the call is shown, the prompt's text neither;
  // with no monitor to tell, the row is not copied at every sleep.
  if (!d.Io.Console.DisplayOff && monitor::MonitorAttached(d.Monitor)) {
    state.Line = platform::RowText(model, model.Row);
    state.Line.erase(state.Line.find_last_not_of(' ') + 1);
  }
  monitor::TellWaiting(d.Monitor, d.Io.Console, state);
}

void RunMonitorShell(DoorContext& d) {
  screen::SendHeldOutput(d);
  // The facts are taken once, before the shell starts, so the minutes left in them do not count
  // down while it runs.
  monitor::RunMonitorShell(d.Monitor, d.Io.Console, d.Io.Clock, CurrentFacts(d), d.Io.Link,
                           d.Io.Signals);
}

void CloseMonitor(DoorContext& d) {
  monitor::CloseMonitor(d.Monitor, d.Io.Console, d.Caller.NodeNumber);
}

}  // namespace door
