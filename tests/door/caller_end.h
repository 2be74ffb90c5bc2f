// The caller's side of a socketpair link for door tests: everything the door sends is
// collected by a reader thread until the door's side is shut.
#pragma once
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <thread>

#include "context/door_context.h"
#include "link/link.h"

namespace testing_support {

struct CallerEnd {
  int Fd = -1;
  int DoorFd = -1;
  std::string Received;
  std::thread Reader;

  // Opens d.Io.Link on one end; the caller types `typed` before anything happens.
  void Connect(DoorContext& d, std::string_view typed = {}) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    Fd = fds[1];
    DoorFd = fds[0];
    ASSERT_EQ(callerlink::OpenLink(
                  d.Io.Link,
                  {.Kind = callerlink::LinkKind::Descriptor, .Fd = fds[0], .DevicePath = {}},
                  {.Fossil = 1}),
              callerlink::kFossilSignature);
    d.Caller.LocalMode = 0;
    if (!typed.empty()) {
      ASSERT_EQ(write(Fd, typed.data(), typed.size()), ssize_t(typed.size()));
    }
    Reader = std::thread([this] {
      char buffer[65536];
      for (;;) {
        const ssize_t got = read(Fd, buffer, sizeof buffer);
        if (got <= 0) return;
        Received.append(buffer, static_cast<size_t>(got));
      }
    });
  }
  // Shuts the door's side and returns all it sent.
  const std::string& Finish(DoorContext& d) {
    if (DoorFd >= 0) shutdown(DoorFd, SHUT_WR);
    if (Reader.joinable()) Reader.join();
    callerlink::CloseLink(d.Io.Link);  // a handed-over descriptor stays open
    if (DoorFd >= 0) close(DoorFd);
    DoorFd = -1;
    return Received;
  }
  ~CallerEnd() {
    if (Fd >= 0) shutdown(Fd, SHUT_RDWR);
    if (Reader.joinable()) Reader.join();
    if (Fd >= 0) close(Fd);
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
