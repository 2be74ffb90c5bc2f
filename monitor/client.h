// `melodarc monitor [NODE | SOCKET]`: the sysop's end of the monitor. It relays the
// node's console to this terminal and this terminal's keys to the node; with no argument
// it lists the nodes listening in the working directory.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/monitor.h"
#include "platform/environment.h"

namespace monitor {

constexpr char kDetachKey = 29;  // Ctrl-]

// True when the first argument is "monitor", in any letter case.
bool IsMonitorCommand(const std::vector<std::string>& arguments);
// A node number gives that node's socket path; anything else is a socket path.
std::string MonitorTargetPath(std::string_view argument, const platform::Environment& env);
// Where to look for listening nodes, and the node number a file name there stands for.
struct SocketPattern {
  std::string Directory;       // "." for the working directory
  std::string Prefix, Suffix;  // around the node number in the file name
  bool Numbered = true;        // false: one fixed socket name (Prefix), node 0
};
SocketPattern MonitorSocketPattern(const platform::Environment& env);
std::optional<int> NodeOfSocketName(std::string_view name, const SocketPattern& pattern);
// One line of the listing; the caller's name shown as the PC showed it (CP437), so that
// no byte of it reaches this terminal as a control sequence.
std::string ListingLine(const NodeFacts& facts);
// Whether the process at the other end of the socket may drive this terminal: a door of
// the same user or root; root's monitor attaches to any user's door.
bool TrustedDoor(uint32_t door_uid, uint32_t own_uid);
// Splits what the terminal sent at the detach key: the keys before it, and whether it came.
struct TypedKeys {
  std::string Keys;
  bool Detach = false;
};
TypedKeys SplitAtDetach(std::string_view bytes);

// The command itself; arguments are those after "monitor". Returns the exit status.
int RunMonitor(const std::vector<std::string>& arguments, const platform::Environment& env);

}  // namespace monitor
