// A door context with a caller on the other end of a socket pair, for the input, time
// and sysop tests: every send of the door arrives as one message, and the caller's
// bytes are there before the door polls.
#pragma once
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "context/door_context.h"
#include "door/input/time_checks.h"
#include "link/link.h"
#include "platform/clock.h"
#include "platform/console/keyboard.h"
#include "platform/console/screen_model.h"
#include "platform/exits.h"
#include "tests/support/headless.h"

namespace testing_support {

struct CallerLine {
  DoorContext d = HeadlessContext();
  int Peer = -1;
  int DoorFd = -1;

  // The caller's terminal reads all the time, as a real one does, so that the door's
  // sends never stall on a full socket.
  std::mutex Lock;
  std::vector<std::string> Arrived;
  std::atomic<bool> Stop = false;
  std::thread Reader;

  // SOCK_SEQPACKET keeps every send apart; SOCK_STREAM is a byte stream as a real link.
  explicit CallerLine(int socket_type = SOCK_SEQPACKET) {
    d.Startup.CommandText = "DOOR.CFG LOCAL";  // LeaveDoor ends without a drop file
    d.Caller.MinutesLeft = 60;
    d.Caller.MinutesRemaining = 60;
    d.Startup.EntryMinute = platform::MinuteOfDay(d.Io.Clock);
    d.Time.KeyboardTimeout = 300;
    d.Caller.BbsName = "Test BBS";
    int fds[2];
    if (socketpair(AF_UNIX, socket_type, 0, fds) != 0) return;
    DoorFd = fds[0];
    Peer = fds[1];
    callerlink::OpenLink(d.Io.Link,
                         {.Kind = callerlink::LinkKind::Descriptor, .Fd = DoorFd, .DevicePath = ""},
                         {.Fossil = 1});
    d.Caller.LocalMode = 0;
    d.Time.CarrierWatch = 1;
    Reader = std::thread([this] {
      while (!Stop) {
        pollfd p{Peer, POLLIN, 0};
        poll(&p, 1, 5);
        std::lock_guard<std::mutex> hold(Lock);
        Drain();
      }
    });
  }
  ~CallerLine() {
    Stop = true;
    if (Reader.joinable()) Reader.join();
    callerlink::CloseLink(d.Io.Link);
    if (DoorFd >= 0) close(DoorFd);
    if (Peer >= 0) close(Peer);
  }
  CallerLine(const CallerLine&) = delete;
  CallerLine& operator=(const CallerLine&) = delete;

  void Say(std::string_view bytes) const { send(Peer, bytes.data(), bytes.size(), 0); }
  void HangUp() const { shutdown(Peer, SHUT_RDWR); }
  // A key of the sysop's keyboard, as the terminal sends it.
  void Key(std::string_view bytes) {
    platform::FeedKeyBytes(d.Io.Console.Keys, bytes, platform::MonotonicMs(d.Io.Clock));
  }
  // Every send of the door since the last call, one element each. What the door holds
  // from a key on goes out at its next wait; the test looks as that wait would.
  std::vector<std::string> Sends() {
    std::lock_guard<std::mutex> hold(Lock);
    callerlink::SendHeld(d.Io.Link);
    Drain();
    std::vector<std::string> sends;
    sends.swap(Arrived);
    return sends;
  }
  std::string Received() {
    std::string all;
    for (const std::string& s : Sends()) all += s;
    return all;
  }
  std::string LocalRow(int row) const { return platform::RowText(d.Io.Console.Model, row); }

 private:
  void Drain() {
    char buffer[1 << 16];
    for (;;) {
      const ssize_t n = recv(Peer, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n <= 0) break;
      Arrived.emplace_back(buffer, static_cast<size_t>(n));
    }
  }
};

// Runs body as the program's one catch would: a carrier gone noticed in a send runs
// CarrierLost. True when the call ended (LeaveDoor).
template <class Body> bool CallEnds(DoorContext& d, Body&& body) {
  try {
    try {
      body();
    } catch (const platform::CarrierGone&) {
      door::CarrierLost(d);
    }
  } catch (const platform::ProgramEnd&) {
    return true;
  }
  return false;
}

}  // namespace testing_support
