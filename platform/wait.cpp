#include "platform/wait.h"

#include <poll.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace platform {

namespace {

constexpr short kReadable = POLLIN | POLLHUP | POLLERR;

// Polls the descriptors once for up to timeout_ms. A descriptor that is not open
// (POLLNVAL) is dropped, so that it neither wakes the wait nor makes it spin.
// Returns 1 readable, 0 timed out, -1 interrupted.
int PollOnce(std::vector<pollfd>& fds, int64_t timeout_ms) {
  // fds[i] stands for the i-th descriptor the caller gave; one of -1 is skipped by poll.
  const int timeout = timeout_ms > INT_MAX ? INT_MAX : static_cast<int>(timeout_ms);
  for (pollfd& p : fds) p.revents = 0;
  const int ready = poll(fds.data(), fds.size(), timeout);
  if (ready < 0) {
    if (errno == EINTR) return -1;
    poll(nullptr, 0, timeout);  // poll itself failed: still never spin
    return 0;
  }
  if (ready == 0) return 0;
  bool dropped = false;
  for (pollfd& p : fds) {
    if (p.revents & kReadable) return 1;
    if (p.revents & POLLNVAL) p.fd = -1, dropped = true;  // poll skips fd < 0
  }
  // Only closed descriptors answered: the caller polls again for the time left.
  return dropped ? -1 : 0;
}

uint32_t ReadyBits(const std::vector<pollfd>& fds) {
  uint32_t bits = 0;
  for (size_t i = 0; i < fds.size() && i < 32; ++i)
    if (fds[i].fd >= 0 && (fds[i].revents & kReadable) != 0) bits |= uint32_t{1} << i;
  return bits;
}

}  // namespace

bool WaitReadable(Clock& clock, std::initializer_list<int> fds, int64_t timeout_ms) {
  return WaitReady(clock, fds, timeout_ms) != 0;
}

uint32_t WaitReady(Clock& clock, std::initializer_list<int> fds, int64_t timeout_ms) {
  if (timeout_ms < 0) timeout_ms = 0;
  std::vector<pollfd> polled;
  for (int fd : fds) polled.push_back(pollfd{fd < 0 ? -1 : fd, POLLIN, 0});

  if (clock.Manual) {
    // The whole timeout passes even when input waits: a loop that leaves a readable
    // descriptor unread still reaches its deadline in a unit test.
    AdvanceClock(clock, timeout_ms);
    return PollOnce(polled, 0) == 1 ? ReadyBits(polled) : 0;
  }

  const int64_t deadline = MonotonicMs(clock) + timeout_ms;
  int64_t left = timeout_ms;
  for (;;) {
    const int result = PollOnce(polled, left);
    if (result >= 0) return result == 1 ? ReadyBits(polled) : 0;
    left = deadline - MonotonicMs(clock);  // EINTR: wait out the rest
    if (left <= 0) return 0;
  }
}

uint32_t WaitReadyUntil(Clock& clock, std::initializer_list<int> fds, int64_t deadline_ms) {
  return WaitReady(clock, fds, deadline_ms - MonotonicMs(clock));
}

}  // namespace platform
