// The caller's side of a socketpair link, for the screen and door tests. A reader thread
// takes everything the door sends, as a real terminal does, so that a long send never
// stalls. A sequenced-packet pair keeps every send of the door apart, so that the sends
// can be counted; a stream pair is a byte stream as a real link, and carries a send
// larger than a socket buffer.
#pragma once
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "context/door_context.h"
#include "link/link.h"

namespace testing_support {

struct CallerEnd {
  int Fd = -1;      // the caller's end
  int DoorFd = -1;  // the end that d.Io.Link sends on

  CallerEnd() = default;
  // Connected at once, with nothing typed.
  CallerEnd(DoorContext& d, int socket_type) { Connect(d, {}, socket_type); }
  CallerEnd(const CallerEnd&) = delete;
  CallerEnd& operator=(const CallerEnd&) = delete;

  // Opens d.Io.Link on one end; the caller types `typed` before anything happens.
  void Connect(DoorContext& d, std::string_view typed = {}, int socket_type = SOCK_STREAM) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, socket_type, 0, fds), 0);
    DoorFd = fds[0];
    Fd = fds[1];
    Door = &d;
    ASSERT_EQ(callerlink::OpenLink(
                  d.Io.Link,
                  {.Kind = callerlink::LinkKind::Descriptor, .Fd = DoorFd, .DevicePath = {}},
                  {.Fossil = 1}),
              callerlink::kFossilSignature);
    d.Caller.LocalMode = 0;
    if (!typed.empty()) {
      ASSERT_EQ(write(Fd, typed.data(), typed.size()), ssize_t(typed.size()));
    }
    Stop = false;
    Reader = std::thread([this] {
      while (!Stop) {
        pollfd p{Fd, POLLIN, 0};
        poll(&p, 1, 5);
        std::lock_guard<std::mutex> hold(Lock);
        if (!Drain()) return;  // the line is down: nothing more can come
      }
    });
  }

  // Every send of the door since the last call, one element each (with a stream pair,
  // pieces of the stream).
  std::vector<std::string> Sends() {
    std::lock_guard<std::mutex> hold(Lock);
    if (Fd >= 0) Drain();
    std::vector<std::string> sends;
    sends.swap(Arrived);
    return sends;
  }
  std::string All() {
    std::string all;
    for (const std::string& s : Sends()) all += s;
    return all;
  }

  // The caller's side shut, as a line that drops.
  void HangUp() { shutdown(Fd, SHUT_RDWR); }

  // Closes the door's link and end, and returns all it sent since the last Sends.
  std::string Finish(DoorContext& d) {
    callerlink::SendHeld(d.Io.Link);  // what a key made the door say goes at its next wait
    StopReader();
    std::string all = All();
    callerlink::CloseLink(d.Io.Link);  // a handed-over descriptor stays open
    if (DoorFd >= 0) close(DoorFd);
    DoorFd = -1;
    Door = nullptr;
    return all;
  }

  ~CallerEnd() {
    StopReader();
    if (Door != nullptr) callerlink::CloseLink(Door->Io.Link);
    if (DoorFd >= 0) close(DoorFd);
    if (Fd >= 0) close(Fd);
  }

 private:
  DoorContext* Door = nullptr;
  std::mutex Lock;
  std::vector<std::string> Arrived;
  std::atomic<bool> Stop = false;
  std::thread Reader;

  void StopReader() {
    Stop = true;
    if (Reader.joinable()) Reader.join();
  }
  // Takes what waits; false once the line is down. A send of the door is in the
  // caller's queue when it returns, so a drain after it finds it.
  bool Drain() {
    char buffer[1 << 16];
    for (;;) {
      const ssize_t n = recv(Fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0) {
        Arrived.emplace_back(buffer, static_cast<size_t>(n));
        continue;
      }
      return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }
};

inline size_t Count(std::string_view haystack, std::string_view needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string_view::npos;
       at = haystack.find(needle, at + needle.size()))
    ++n;
  return n;
}

}  // namespace testing_support
