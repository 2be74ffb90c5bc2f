// The sysop monitor, door side: every remote call listens on a Unix-domain socket of its
// node for one monitor, which sees the whole local console and types on the local
// keyboard. The waits that watch the caller also wait on MonitorPollFd and then call
// ServiceMonitor; nothing here ever waits on the monitor.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "context/door_context.h"
#include "platform/environment.h"

namespace door {

// KARVEL_MONITOR when set (each "%N" the node number), else melodarc-node<N>.sock in the
// working directory.
std::string MonitorSocketPath(const platform::Environment& env, int16_t node);

// What a query or an attach is told about the node.
struct NodeFacts {
  int32_t Node = 0;
  std::string CallerName;
  int32_t MinutesLeft = 0;
  bool operator==(const NodeFacts&) const = default;
};
std::string FactsText(const NodeFacts& facts);  // "node TAB name TAB minutes"
std::optional<NodeFacts> ParseFacts(std::string_view text);
NodeFacts CurrentFacts(DoorContext& d);

// The refusals a monitor may be given, as the sysop reads them.
std::string BusyText(int32_t node);
std::string WrongUserText(int32_t node);

// Starts listening (remote calls only). A socket file of a door that died is replaced;
// one that a live door still answers is left alone, and this call goes on without a
// monitor (the reason in d.Monitor.Note and KARVEL.ERR). Never ends the call.
void OpenMonitor(DoorContext& d);
// The descriptor to add to every wait for the caller; -1 when this run listens on nothing.
// Called right before the wait: it also wakes the wait when the monitor can take what
// still waits for it.
int MonitorPollFd(DoorContext& d);
// Accepts and answers connections, feeds the monitor's keys to the local keyboard,
// sends what waits, and drops a monitor that is gone or cannot keep up. Never waits.
// True when the monitor socket had something (so that a wait it woke is no empty one).
bool ServiceMonitor(DoorContext& d);
// F5 at a monitor: its terminal runs the sysop's shell; returns when the monitor says the
// shell has ended, the monitor is gone, the caller hangs up or a signal arrives.
void RunMonitorShell(DoorContext& d);
// The monitor is told that the door has ended; the socket file is removed.
void CloseMonitor(DoorContext& d);

}  // namespace door
