// SendText: the whole text to the kernel in one write, partial writes finished; a wait
// for room that the door's other descriptors can end.
#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "link/link.h"
#include "link/link_carrier.h"
#include "platform/clock.h"

namespace callerlink {

namespace {

constexpr int kPollSliceMs = 250;
constexpr size_t kMostWakeFds = 4;
// Held output beyond this goes out at once: a whole screen need not wait for the key's end.
constexpr size_t kMostHeld = 16 * 1024;

void LoseCarrier(Link& link) {
  link.HungUp = true;
  link.CarrierEvent = true;
}

enum class SendEnd { Sent, Woken, Dropped, Gone };

// Hands data to the kernel from done on, waiting for room as the link allows.
SendEnd SendBytes(Link& link, std::string_view data, size_t& done,
                  std::initializer_list<int> wake_fds) {
  pollfd fds[1 + kMostWakeFds];
  fds[0] = {.fd = link.OutFd, .events = POLLOUT, .revents = 0};
  nfds_t count = 1;
  for (const int fd : wake_fds)
    if (fd >= 0 && count < 1 + kMostWakeFds)
      fds[count++] = {.fd = fd, .events = POLLIN, .revents = 0};
  while (done < data.size()) {
    const char* from = data.data() + done;
    const size_t left = data.size() - done;
    const ssize_t n =
        link.IsSocket ? send(link.OutFd, from, left, MSG_NOSIGNAL) : write(link.OutFd, from, left);
    if (n > 0) {
      done += static_cast<size_t>(n);
      link.BytesSent += static_cast<uint64_t>(n);
      link.StalledSinceMs = -1;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return SendEnd::Gone;  // EPIPE, EIO
    // The kernel's buffer is full: wait for room, but not for a peer that never reads
    // or is gone, not past a dropped carrier, and not past the door's other business.
    const int64_t now = platform::MonotonicMs(link.SendClock);
    if (link.StalledSinceMs < 0) link.StalledSinceMs = now;
    const int64_t waited = now - link.StalledSinceMs;
    if (link.DropAfterMs >= 0 && waited >= link.DropAfterMs) return SendEnd::Dropped;
    if (waited >= link.SendStallMs) return SendEnd::Gone;
    int64_t slice = std::min<int64_t>(kPollSliceMs, link.SendStallMs - waited);
    if (link.DropAfterMs >= 0) slice = std::min<int64_t>(slice, link.DropAfterMs - waited);
    const bool manual = link.SendClock.Manual;
    if (manual) platform::AdvanceClock(link.SendClock, slice);
    const int ready = poll(fds, count, manual ? 0 : static_cast<int>(slice));
    if ((ready < 0 && errno != EINTR) ||
        (ready > 0 && (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) || CarrierGone(link))
      return SendEnd::Gone;
    for (nfds_t i = 1; i < count; ++i) {
      if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) return SendEnd::Woken;
      if ((fds[i].revents & POLLNVAL) != 0) fds[i].fd = -1;  // not open: poll skips it
    }
  }
  return SendEnd::Sent;
}

}  // namespace

void SendText(Link& link, std::string_view text, std::initializer_list<int> wake_fds) {
  if (!link.Open) return;
  if (CarrierGone(link)) {
    link.CarrierEvent = true;
    link.Unsent.clear();
    link.Held.clear();
    return;
  }
  std::string escaped;
  std::string_view fresh = text;
  if (link.Utf8 && !text.empty()) {
    link.Translated.clear();
    AppendUtf8(link.Utf8At, text, link.Translated);
    fresh = link.Translated;
  }
  if (link.Telnet && !fresh.empty()) {
    escaped = EscapeTelnet(fresh);
    fresh = escaped;
  }
  if (link.Holding && link.Unsent.empty()) {
    link.Held.append(fresh);
    if (link.Held.size() < kMostHeld) return;
    fresh = {};
  }
  // What an earlier send left goes first, then what was held.
  if (!link.Held.empty()) {
    link.Unsent.append(link.Held);
    link.Held.clear();
  }
  const bool behind = !link.Unsent.empty();
  if (behind) link.Unsent.append(fresh);
  const std::string_view data = behind ? std::string_view(link.Unsent) : fresh;
  if (data.empty()) return;
  size_t done = 0;
  const SendEnd end = SendBytes(link, data, done, wake_fds);
  switch (end) {
    case SendEnd::Sent:
      link.Unsent.clear();
      break;
    case SendEnd::Woken:
      if (behind)
        link.Unsent.erase(0, done);
      else
        link.Unsent.assign(data.substr(done));
      break;
    case SendEnd::Dropped:
      link.Unsent.clear();
      link.DropAfterMs = 0;  // a caller who took nothing for that long is not waited for again
      break;
    case SendEnd::Gone:
      link.Unsent.clear();
      LoseCarrier(link);
      break;
  }
}

void HoldSends(Link& link) {
  if (link.Open) link.Holding = true;
}

void SendHeld(Link& link, std::initializer_list<int> wake_fds) {
  link.Holding = false;
  if (!link.Held.empty()) SendText(link, {}, wake_fds);
}

void LimitSendWait(Link& link, int most_ms) {
  most_ms = std::max(most_ms, 0);
  link.DropAfterMs = link.DropAfterMs < 0 ? most_ms : std::min(link.DropAfterMs, most_ms);
}

}  // namespace callerlink
