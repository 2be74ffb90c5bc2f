// Waits that watch the caller: they end as soon as the caller hangs up (end of file,
// hang-up, SIGHUP), so that a hang-up during a probe or a pause never holds the door.
// They also watch the sysop: keys are queued for the input loop, and F8 leaves at once
// (LeaveAtSysopsF8).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "context/door_context.h"

namespace door {

// True when the caller is gone: the link reports no carrier or a hang-up. With the
// carrier watch on it throws platform::CarrierGone instead, and always after SIGHUP or
// SIGTERM (the BBS ending the call, which CarrierLost then does).
bool CallerGone(DoorContext& d);

// Reads the caller's bytes for up to ms, ending early once complete(bytes so far) is
// true or the caller is gone. Returns the bytes read (of a flood, the last 16 KiB).
std::string ReadCallerFor(DoorContext& d, int64_t ms,
                          const std::function<bool(std::string_view)>& complete);

// Delay n (about n seconds) that ends at a hang-up and, when asked, at a local key.
void WatchedDelay(DoorContext& d, int16_t n, bool stop_at_local_key);
// The same wait for ms milliseconds.
void WatchedWait(DoorContext& d, int64_t ms, bool stop_at_local_key);

}  // namespace door
