// The sysop monitor, door side: every remote call listens on a Unix-domain socket of its
// node for one monitor, which sees the whole local console and types on the local
// keyboard. The door's waits also wait on MonitorPollFd and then call ServiceMonitor;
// nothing here ever waits on the monitor. What the console's remote mirror queued is
// framed and sent by FlushMonitor, which the waits and the door's output call.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "link/link.h"
#include "monitor/monitor_state.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/environment.h"
#include "platform/signals.h"

namespace monitor {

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

// The refusals a monitor may be given, as the sysop reads them.
std::string BusyText(int32_t node);
std::string WrongUserText(int32_t node);

// Starts listening for node. A socket file of a door that died is replaced; one that a
// live door still answers is left alone, and this call goes on without a monitor (the
// reason in m.Note: "no monitor on node N: ..."). Never ends the call.
void OpenMonitor(MonitorState& m, const platform::Environment& env, int16_t node);
bool MonitorAttached(const MonitorState& m);
// What the console's remote mirror queued, framed and sent as far as the socket takes it
// at once. Never waits.
void FlushMonitor(MonitorState& m, platform::Console& console);
// The descriptor to add to every wait for the caller; -1 when this run listens on
// nothing. Called right before the wait: it flushes first, and makes the wait also wake
// when the monitor can take what still waits for it.
int MonitorPollFd(MonitorState& m, platform::Console& console);
// When ServiceMonitor next has work of its own with nothing arriving (a connection that
// never said what it wants, a monitor that stopped reading, the listening socket watched
// again), on MonotonicMs; -1 when none.
int64_t MonitorDeadlineMs(const MonitorState& m);
// Accepts and answers connections (facts: the node as it is now), feeds the monitor's
// keys to the local keyboard, sends what waits, and drops a monitor that is gone or
// cannot keep up. Never waits. True when the monitor socket had something (so that a
// wait it woke is no empty one).
bool ServiceMonitor(MonitorState& m, platform::Console& console, const platform::Clock& clock,
                    const NodeFacts& facts);
// The input loop goes to sleep until a key comes, at state: the sleep is counted
// (state.Sleeps), and an attached monitor is told, after the screen as it is. Never waits.
void TellWaiting(MonitorState& m, platform::Console& console, WaitState state);
// F5 at a monitor: its terminal runs the sysop's shell; returns when the monitor says the
// shell has ended, the monitor is gone, the caller hangs up or a signal arrives.
void RunMonitorShell(MonitorState& m, platform::Console& console, platform::Clock& clock,
                     const NodeFacts& facts, const callerlink::Link& caller,
                     const platform::Signals& signals);
// The monitor is told that the door on node has ended; the socket file is removed.
void CloseMonitor(MonitorState& m, platform::Console& console, int32_t node);

}  // namespace monitor
