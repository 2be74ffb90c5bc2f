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
#include "monitor/wire.h"
#include "platform/console/keyboard.h"
#include "platform/console/mirror.h"
#include "platform/console/screen_model.h"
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
// Who serves a socket: the door's user (the connected socket's peer credentials) and the
// owners of the socket file and of the directory it is in (unknown: not found, or the
// path is no socket but a link to one).
struct SocketOwners {
  uint32_t DoorUid = 0;
  std::optional<uint32_t> SocketOwner, DirectoryOwner;
};
// Whether that door may draw on this terminal (and ask it for the shell): a door of this
// monitor's own user; for root, only a door run by the user who owns both the socket file
// and its directory, so that no other user's program can stand in for it.
bool TrustedDoor(const SocketOwners& owners, uint32_t own_uid);
// The directory a socket path is in: "." for a bare name.
std::string DirectoryOf(std::string_view path);
// The node's console as this monitor knows it, from the door's screen frames.
struct NodeScreen {
  platform::ScreenModel Copy;
  bool DisplayOff = false;  // the door's local display is off: its cells are blank
  int Bells = 0;            // rung and not yet passed on to this terminal
  // The door's wait for input, while no screen frame has come after it.
  std::optional<WaitState> Waiting;
  bool TellsWaits = false;  // it has sent a wait: a door that tells them
};
// One frame of the door applied. False for a screen frame or wait that is malformed (a
// cell beyond 80 x 25, a cursor off the screen, a flag that is no flag): the stream is
// garbled. Frames that are not about the screen are no concern of it.
bool ApplyScreenFrame(NodeScreen& screen, const Frame& frame);
// What this terminal is to show: the copy, and while the door's local display is off
// this monitor's own note about it on the status rows, 24 and 25.
platform::ScreenModel ComposeView(const NodeScreen& screen, int32_t node);
// The row under the node's screen (code page 437, at most 80 characters): whether the
// door waits for input, where its cursor stands and what that row says; "" for a door
// that does not tell its waits.
std::string StateLine(const NodeScreen& screen);
// What draws it on row 26 of a terminal taller than 25 rows (else ""), the cursor put
// back where shown has it. cleared: the terminal has just been cleared; otherwise the
// line is drawn only when it differs from state_shown, which is then updated.
std::string StateRowUpdate(const NodeScreen& screen, const platform::Mirror& shown,
                           std::string& state_shown, bool cleared);
// A door's text (a refusal, its end) as this terminal shows it: each byte its code page
// 437 glyph, so that no byte of it is a control; at most kShownTextMax bytes of it.
constexpr size_t kShownTextMax = 200;
std::string ShownText(std::string_view text);
// A socket path in the monitor's own messages, shown the same way but whole.
std::string ShownPath(std::string_view path);
// Splits what the terminal sent at the detach key: the keys before it, and whether it came.
struct TypedKeys {
  std::string Keys;
  bool Detach = false;
};
TypedKeys SplitAtDetach(std::string_view bytes);
// Whether the door may have this terminal for a shell now: only right after this
// monitor's own sysop pressed F5. The keys sent are decoded as the door decodes them;
// the keys of the latest send that held any decide, and a shell uses the request up, so
// a door can neither start the shell unasked nor again when the sysop leaves it.
struct ShellRequest {
  platform::KeyDecoder Keys;
  bool Asked = false;
};
void NoteKeysSent(ShellRequest& request, std::string_view bytes, int64_t now_ms);
// True once per F5: the request is then used up.
bool TakeShellRequest(ShellRequest& request);

// The command itself; arguments are those after "monitor". Returns the exit status.
int RunMonitor(const std::vector<std::string>& arguments, const platform::Environment& env);

}  // namespace monitor
