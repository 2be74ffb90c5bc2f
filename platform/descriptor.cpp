#include "platform/descriptor.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/clock.h"

namespace platform {

namespace {

// A descriptor that takes nothing for this long is given up.
constexpr int64_t kMostStallMs = 2000;

}  // namespace

OwnedFd& OwnedFd::operator=(OwnedFd&& other) noexcept {
  if (this != &other) Reset(other.Release());
  return *this;
}

int OwnedFd::Release() {
  const int fd = Held;
  Held = -1;
  return fd;
}

void OwnedFd::Reset(int fd) {
  // Resetting to the number already held leaves it open; closing it would leave Held naming a
  // closed descriptor.
  if (Held >= 0 && Held != fd) Close();
  Held = fd;
}

int OwnedFd::Close() {
  if (Held < 0) return 0;
  // Linux frees the descriptor even when close reports EINTR: never close it twice.
  const int result = ::close(Release());
  return result == 0 || errno == EINTR ? 0 : errno;
}

bool WriteAll(int fd, std::string_view bytes, int wake_fd) {
  int64_t stalled_since = -1;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      stalled_since = -1;
      continue;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      const int64_t now = MonotonicMs(Clock{});  // poll waits real time: the real clock
      if (stalled_since < 0) stalled_since = now;
      const int64_t left = kMostStallMs - (now - stalled_since);
      if (left > 0) {
        pollfd p[2] = {{fd, POLLOUT, 0}, {wake_fd, POLLIN, 0}};  // poll skips fd < 0
        if (::poll(p, 2, static_cast<int>(left)) > 0 && (p[1].revents & POLLIN) != 0) {
          errno = EINTR;
          return false;
        }
        continue;
      }
      errno = EAGAIN;
    }
    return false;
  }
  return true;
}

}  // namespace platform
