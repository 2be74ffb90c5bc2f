// The one place the door sleeps: poll() on the link, the sysop terminal and the
// signal descriptor until one is readable or the timeout ends. A signal does not cut
// the wait short. A manual clock moves on by the whole timeout instead and then
// looks once, without waiting, at the descriptors.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "platform/clock.h"

namespace platform {

// Returns true when one of the descriptors (those >= 0) is readable or hung up.
bool WaitReadable(Clock& clock, std::initializer_list<int> fds, int64_t timeout_ms);
// The same wait, telling which: bit i is set when the i-th descriptor of fds is readable
// or hung up (0: the time ran out), so that the waker reads only those.
uint32_t WaitReady(Clock& clock, std::initializer_list<int> fds, int64_t timeout_ms);
// The same wait until the monotonic instant deadline_ms (MonotonicMs); one already past
// only looks.
uint32_t WaitReadyUntil(Clock& clock, std::initializer_list<int> fds, int64_t deadline_ms);

}  // namespace platform
