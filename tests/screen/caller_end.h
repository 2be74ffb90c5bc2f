// The caller's side of a link for screen tests: a sequenced-packet socket pair, so that
// every SendText of the door arrives as one message and the sends can be counted.
#pragma once
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "context/door_context.h"
#include "link/link.h"

namespace testing_support {

struct CallerEnd {
  int DoorFd = -1, Peer = -1;
  DoorContext& Door;

  explicit CallerEnd(DoorContext& d) : Door(d) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds) != 0) return;
    DoorFd = fds[0];
    Peer = fds[1];
    callerlink::LinkSpec link_spec;
    link_spec.Kind = callerlink::LinkKind::Descriptor;
    link_spec.Fd = DoorFd;
    callerlink::OpenLink(d.Io.Link, link_spec, {.Fossil = 1});
    d.Caller.LocalMode = 0;
  }
  ~CallerEnd() {
    callerlink::CloseLink(Door.Io.Link);
    close(DoorFd);
    close(Peer);
  }
  CallerEnd(const CallerEnd&) = delete;
  CallerEnd& operator=(const CallerEnd&) = delete;

  // Every send since the last call, one element each.
  std::vector<std::string> Sends() {
    std::vector<std::string> sends;
    std::string buffer(1 << 16, '\0');
    for (;;) {
      const ssize_t n = recv(Peer, buffer.data(), buffer.size(), MSG_DONTWAIT);
      if (n < 0) break;
      sends.emplace_back(buffer.data(), static_cast<size_t>(n));
    }
    return sends;
  }
  std::string All() {
    std::string all;
    for (const std::string& s : Sends()) all += s;
    return all;
  }
};

}  // namespace testing_support
