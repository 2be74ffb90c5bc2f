// SendText: the whole text to the kernel in one write, partial writes finished.
#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "link/link.h"
#include "link/link_carrier.h"

namespace callerlink {

namespace {

constexpr int kPollSliceMs = 250;

int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void LoseCarrier(Link& link) {
  link.HungUp = true;
  link.CarrierEvent = true;
}

}  // namespace

void SendText(Link& link, std::string_view text) {
  if (!link.Open) return;
  if (CarrierGone(link)) {
    link.CarrierEvent = true;
    return;
  }
  if (text.empty()) return;
  std::string escaped;
  std::string_view data = text;
  if (link.Telnet) {
    escaped = EscapeTelnet(text);
    data = escaped;
  }
  size_t done = 0;
  int64_t last_progress = NowMs();
  while (done < data.size()) {
    const char* from = data.data() + done;
    const size_t left = data.size() - done;
    const ssize_t n =
        link.IsSocket ? send(link.OutFd, from, left, MSG_NOSIGNAL) : write(link.OutFd, from, left);
    if (n > 0) {
      done += static_cast<size_t>(n);
      last_progress = NowMs();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      LoseCarrier(link);  // EPIPE, ECONNRESET, EIO: the caller is gone
      return;
    }
    // The kernel's buffer is full: wait for room, but not for a peer that never reads
    // or is gone, and not past a dropped carrier.
    const int64_t waited = NowMs() - last_progress;
    if (waited >= link.SendStallMs) {
      LoseCarrier(link);
      return;
    }
    pollfd p{.fd = link.OutFd, .events = POLLOUT, .revents = 0};
    const int slice = static_cast<int>(std::min<int64_t>(kPollSliceMs, link.SendStallMs - waited));
    const int ready = poll(&p, 1, slice);
    if ((ready < 0 && errno != EINTR) ||
        (ready > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) || CarrierGone(link)) {
      LoseCarrier(link);
      return;
    }
  }
}

}  // namespace callerlink
