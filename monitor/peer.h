// The attached monitor's connection: frames queued behind the console's update, sent as
// far as the socket takes them, and a monitor that is gone or cannot keep up marked and
// dropped. Nothing here waits.
#pragma once
#include <string_view>

#include "monitor/monitor_state.h"
#include "monitor/wire.h"
#include "platform/console/console.h"

namespace monitor {

// A frame to the monitor, after the console as it is now.
void SendFrame(MonitorState& m, platform::Console& console, FrameType type,
               std::string_view payload);
// Sends what waits in the outbox without waiting; marks the monitor broken on failure.
void SendWaiting(MonitorState& m, platform::Console& console);
// No more updates for it; it is dropped at the next service.
void MarkBroken(MonitorState& m, platform::Console& console);
// Out of the epoll set, closed, and forgotten by the console's remote mirror.
void DropPeer(MonitorState& m, platform::Console& console);

}  // namespace monitor
