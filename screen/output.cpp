// The two screens: the local console (the door's screen model, whatever the display
// switch says), the caller while LocalMode is 0.
#include "screen/output.h"

#include <string>
#include <vector>

#include "monitor/monitor.h"
#include "platform/exits.h"
#include "platform/sound.h"

namespace screen {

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
  callerlink::SendText(d.Io.Link, bytes);
}

void SendRemote(DoorContext& d, std::string_view bytes) {
  if (d.Caller.LocalMode != 0) return;
  SendRemoteUnwatched(d, bytes);
  CheckCarrierEvent(d);
}

void CheckCarrierEvent(DoorContext& d) {
  if (d.Time.CarrierWatch != 1 || !d.Io.Link.CarrierEvent) return;
  if (callerlink::TakeCarrierEvent(d.Io.Link)) throw platform::CarrierGone{};
}

}  // namespace screen
