// The relay of `melodarc monitor`: the door's screen frames drawn on this terminal, its
// keys sent to the door, one pass at a time, until the door or this terminal ends it.
#pragma once
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>

#include "monitor/client.h"
#include "monitor/wire.h"
#include "platform/console/mirror.h"
#include "platform/descriptor.h"
#include "platform/environment.h"

namespace monitor {

struct RelayTerminal {
  int In = STDIN_FILENO;  // this terminal's keys
  int Out = STDOUT_FILENO;
  termios Saved{};
  sigset_t OldMask{};
  platform::OwnedFd SignalFd;  // SIGWINCH, SIGHUP, SIGTERM
  NodeScreen Node;             // the node's console as the door has sent it
  platform::Mirror Shown;      // what this terminal shows of it
  std::string StateShown;      // the state line under it, on a terminal taller than 25 rows
  int32_t NodeNumber = 0;
  ShellRequest Shell;  // this sysop's F5, which alone lets the door have a shell here
};

enum class RelayEnding { Detached, DoorEnded, Refused, Lost };

struct RelayOutcome {
  RelayEnding How = RelayEnding::Lost;
  std::string Message;
};

// One pass: the frames read so far applied (and drawn, and the door's shell run here
// when it asks), then one wait on this terminal, the door's socket and the signals, and
// what each of them had read. The outcome once the relay ends: the door ended, refused
// or closed its socket, or this terminal detached, hung up or reached its end.
std::optional<RelayOutcome> RelayPass(int sock, RelayTerminal& t, const platform::Environment& env,
                                      FrameReader& in);

}  // namespace monitor
