// The two screens: the local console (the door's screen model, whatever the display
// switch says), the caller while LocalMode is 0.
#include "screen/output.h"

#include <string>
#include <vector>

#include "monitor/monitor.h"
#include "platform/console/keyboard.h"
#include "platform/exits.h"
#include "platform/signals.h"
#include "platform/sound.h"
#include "screen/status_line.h"

namespace screen {

namespace {

// What a send that waits for the caller also watches: the BBS's signals, the sysop's
// keyboard and the monitor.
void SendWatched(DoorContext& d, std::string_view bytes) {
  callerlink::SendText(d.Io.Link, bytes,
                       {d.Io.Signals.Fd.Get(), platform::ConsoleWaitFd(d.Io.Console),
                        monitor::MonitorPollFd(d.Monitor, d.Io.Console)});
}

// One of them woke the send. SIGHUP and SIGTERM end the call as a lost carrier does, the
// sysop's F8 as F8 does (both carried out by the door's one catch), and nothing more is
// waited for a caller who does not read. Anything else is taken in (the keys queued for
// the input loop, the monitor served), and the send goes on waiting.
void ActWhileSending(DoorContext& d) {
  if (platform::TakeSignal(d.Io.Signals) != platform::SignalSeen::None) {
    callerlink::LimitSendWait(d.Io.Link, 0);
    throw platform::CarrierGone{};
  }
  monitor::ServiceMonitor(d.Monitor, d.Io.Console, d.Io.Clock, MonitorFacts(d));
  platform::PollConsoleInput(d.Io.Console, platform::MonotonicMs(d.Io.Clock));
  if (platform::KeyQueued(d.Io.Console.Keys, platform::kF8Key)) {
    callerlink::LimitSendWait(d.Io.Link, 0);
    throw platform::SysopLeaves{};
  }
}

}  // namespace

void WriteLocal(DoorContext& d, std::string_view bytes) {
  platform::WriteConsole(d.Io.Console, bytes);
  monitor::FlushMonitor(d.Monitor, d.Io.Console);  // the monitor's terminal at once too
  // Music sequences in the bytes are not text: a caller at the local keyboard hears
  // them on the tone player (while the call is shown there); a remote caller's terminal
  // plays its own copy.
  const std::vector<std::string> tunes = platform::TakeMusic(d.Io.Console.Model);
  if (d.Caller.LocalMode != 1 || d.Caller.LocalDisplay != -1) return;
  for (const std::string& notes : tunes) platform::PlayMusic(d.Io.Tone, notes);
}

void SendRemoteUnwatched(DoorContext& d, std::string_view bytes) {
  if (d.Caller.LocalMode != 0 || bytes.empty()) return;
  // What the local screen shows already reaches the monitor before the caller, whose
  // send may wait.
  monitor::FlushMonitor(d.Monitor, d.Io.Console);
  SendWatched(d, bytes);
  while (!d.Io.Link.Unsent.empty()) {
    ActWhileSending(d);
    SendWatched(d, {});
  }
}

void SendRemote(DoorContext& d, std::string_view bytes) {
  if (d.Caller.LocalMode != 0) return;
  SendRemoteUnwatched(d, bytes);
  CheckCarrierEvent(d);
}

void HoldCallerOutput(DoorContext& d) {
  if (d.Caller.LocalMode == 0) callerlink::HoldSends(d.Io.Link);
}

void SendHeldOutput(DoorContext& d) {
  callerlink::Link& link = d.Io.Link;
  link.Holding = false;
  if (link.Held.empty()) return;
  if (d.Caller.LocalMode != 0) {
    link.Held.clear();  // the caller is gone
    return;
  }
  SendWatched(d, {});
  while (!link.Unsent.empty()) {
    ActWhileSending(d);
    SendWatched(d, {});
  }
  CheckCarrierEvent(d);
}

void CheckCarrierEvent(DoorContext& d) {
  if (d.Time.CarrierWatch != 1 || !d.Io.Link.CarrierEvent) return;
  if (callerlink::TakeCarrierEvent(d.Io.Link)) throw platform::CarrierGone{};
}

}  // namespace screen
