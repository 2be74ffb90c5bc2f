// The sysop's end of a monitor socket, driven by a test: frames sent, and every frame
// the door has sent so far read back, its screen frames applied to a copy of the console
// as the monitor keeps it.
#pragma once
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/client.h"
#include "monitor/wire.h"
#include "platform/descriptor.h"

namespace testing_support {

inline platform::OwnedFd ConnectTo(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  platform::OwnedFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return {};
  return fd;
}

struct FakeMonitor {
  platform::OwnedFd Fd;
  monitor::FrameReader In{{}, monitor::kDoorFrameMax, false};
  monitor::NodeScreen Screen;  // the node's console from every screen frame received
  bool Garbled = false;        // a screen frame that did not decode
  explicit FakeMonitor(const std::string& path) : Fd(ConnectTo(path)) {}
  void Send(monitor::FrameType type, std::string_view payload = {}) {
    const std::string frame = monitor::EncodeFrame(type, payload);
    ASSERT_EQ(::send(Fd.Get(), frame.data(), frame.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(frame.size()));
  }
  // Every frame the door has sent so far; eof set when the door closed the connection.
  std::vector<monitor::Frame> Receive(bool* eof = nullptr) {
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::recv(Fd.Get(), buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0) {
        monitor::FeedFrames(In, std::string_view(buffer, static_cast<size_t>(n)));
        continue;
      }
      if (eof) *eof = n == 0;
      break;
    }
    std::vector<monitor::Frame> frames;
    while (auto frame = monitor::TakeFrame(In)) {
      if (!monitor::ApplyScreenFrame(Screen, *frame)) Garbled = true;
      frames.push_back(*frame);
    }
    return frames;
  }
  std::string Row(int row) const { return platform::RowText(Screen.Copy, row); }
  static size_t Count(const std::vector<monitor::Frame>& frames, monitor::FrameType type) {
    size_t n = 0;
    for (const monitor::Frame& f : frames) n += f.Type == type ? 1 : 0;
    return n;
  }
};

// The working directory (where KARVEL.ERR goes) for the length of a test.
struct InDirectory {
  std::filesystem::path Before = std::filesystem::current_path();
  explicit InDirectory(const std::filesystem::path& dir) { std::filesystem::current_path(dir); }
  ~InDirectory() { std::filesystem::current_path(Before); }
};

}  // namespace testing_support
