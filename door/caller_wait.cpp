#include "door/caller_wait.h"

#include <algorithm>

#include "door/input/input_line.h"
#include "door/node_monitor.h"
#include "link/link.h"
#include "platform/console/keyboard.h"
#include "platform/delay.h"
#include "platform/exits.h"
#include "platform/signals.h"
#include "platform/wait.h"
#include "screen/output.h"

namespace door {

namespace {

void TakeWaiting(DoorContext& d, std::string& into) {
  callerlink::Link& caller = d.Io.Link;
  if (!caller.Open) return;
  // All that the link holds at once, as ReadChar would give it byte by byte; bounded,
  // so that a caller who never stops sending cannot keep the wait from its end.
  constexpr int kMostRounds = 16;
  for (int round = 0; round < kMostRounds && callerlink::CharWaiting(caller); ++round) {
    into += caller.Received;
    caller.Received.clear();
  }
}

// One wait of the loop: the link, the signals, the sysop monitor and the sysop's
// keyboard, whose keys are queued for the input loop; F8 acts at once. Returns true when
// it woke for something.
bool WaitOnce(DoorContext& d, int64_t ms, bool with_link = true) {
  screen::SendHeldOutput(d);
  const int link_fd = with_link ? callerlink::PollFd(d.Io.Link) : -1;
  const bool woke = platform::WaitReadable(
      d.Io.Clock,
      {link_fd, d.Io.Signals.Fd.Get(), MonitorPollFd(d), platform::ConsoleWaitFd(d.Io.Console)},
      ms);
  ++d.Input.CallerWaits;
  if (woke) ++d.Input.CallerWakes;
  ServiceMonitor(d);
  platform::PollConsoleInput(d.Io.Console, platform::MonotonicMs(d.Io.Clock));
  if (platform::KeyQueued(d.Io.Console.Keys, platform::kF8Key)) LeaveAtSysopsF8(d);
  return woke;
}

}  // namespace

bool CallerGone(DoorContext& d) {
  callerlink::Link& caller = d.Io.Link;
  // SIGHUP or SIGTERM from the BBS ends the call like a lost carrier, local or not.
  if (platform::TakeSignal(d.Io.Signals) != platform::SignalSeen::None) {
    throw platform::CarrierGone{};
  }
  const bool gone =
      caller.CarrierEvent || caller.HungUp || (caller.Open && callerlink::NoCarrier(caller));
  if (gone && d.Time.CarrierWatch == 1) throw platform::CarrierGone{};
  return gone;
}

std::string ReadCallerFor(DoorContext& d, int64_t ms,
                          const std::function<bool(std::string_view)>& complete) {
  // A probe answer is a few dozen bytes: of a caller flooding the line only the last
  // part is kept, so that each look at the bytes stays short.
  constexpr size_t kKeepBytes = 16 * 1024;
  std::string bytes;
  const int64_t deadline = platform::MonotonicMs(d.Io.Clock) + ms;
  for (;;) {
    TakeWaiting(d, bytes);
    if (bytes.size() > kKeepBytes) bytes.erase(0, bytes.size() - kKeepBytes);
    if (complete(bytes) || CallerGone(d)) return bytes;
    if (!d.Io.Link.Received.empty()) continue;  // the carrier test read more: take it first
    const int64_t left = deadline - platform::MonotonicMs(d.Io.Clock);
    if (left <= 0) return bytes;
    WaitOnce(d, left);
  }
}

void WatchedDelay(DoorContext& d, int16_t n, bool stop_at_local_key) {
  WatchedWait(d, platform::DelayMs(n), stop_at_local_key);
}

void WatchedWait(DoorContext& d, int64_t ms, bool stop_at_local_key) {
  constexpr int64_t kStalledStepMs = 100;
  const int64_t deadline = platform::MonotonicMs(d.Io.Clock) + ms;
  bool link_stalled = false;  // bytes wait in the kernel that the link will not take now
  for (;;) {
    if (d.Io.Link.Open) callerlink::PumpInput(d.Io.Link);  // notices end of file and hang-up
    if (CallerGone(d)) return;
    if (stop_at_local_key && !d.Io.Console.Keys.Keys.empty()) return;
    const int64_t left = deadline - platform::MonotonicMs(d.Io.Clock);
    if (left <= 0) return;
    if (link_stalled) {
      // Caller's typing beyond the receive buffer: keep watching for a hang-up, but
      // in steps, so that the waiting bytes do not make the wait spin.
      WaitOnce(d, std::min(left, kStalledStepMs), false);
      continue;
    }
    const size_t before = d.Io.Link.Received.size();
    const bool woke = WaitOnce(d, left);
    if (woke && d.Io.Link.Open) {
      callerlink::PumpInput(d.Io.Link);
      link_stalled = d.Io.Link.Received.size() == before && !d.Io.Link.HungUp;
    }
  }
}

}  // namespace door
