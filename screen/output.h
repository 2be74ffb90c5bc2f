// The two screens: the local console and the caller (while LocalMode is 0). The local
// console's model is written whatever the display switch (LocalDisplay) says: the switch
// decides only what the sysop's terminal and a monitor show of it. A send that finds the carrier
// gone while the watch is on throws platform::CarrierGone once the send has returned.
#pragma once
#include <string_view>

#include "context/door_context.h"

namespace screen {

constexpr std::string_view kEsc = "\x1b";
constexpr std::string_view kCrLf = "\r\n";

void WriteLocal(DoorContext& d, std::string_view bytes);
void SendRemote(DoorContext& d, std::string_view bytes);  // only while LocalMode is 0
// The same send leaving a carrier event for a later CheckCarrierEvent, so that an
// operation can finish its own bookkeeping before the watch fires.
void SendRemoteUnwatched(DoorContext& d, std::string_view bytes);
// The carrier watch: throws platform::CarrierGone when the link reported the carrier
// gone and the watch is on.
void CheckCarrierEvent(DoorContext& d);
// The caller's output is held from a key on (callerlink::HoldSends), so that all the key
// makes the door say goes in one write; every wait, pause and hand-over sends it first.
void HoldCallerOutput(DoorContext& d);
void SendHeldOutput(DoorContext& d);

}  // namespace screen
