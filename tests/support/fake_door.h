// The monitor command's tests: a stand-in door, a process of any user that listens on a
// socket path and answers the first connection with the frames a test gives, and the
// real `melodarc monitor` run on a pseudo-terminal of its own (as any user), everything
// it writes to that terminal read back.
#pragma once
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "monitor/client.h"
#include "monitor/wire.h"
#include "platform/descriptor.h"
#include "platform/environment.h"

namespace testing_support {

constexpr uid_t kNobody = 65534;

// In a forked child: the user of the rest of its life (root stays root).
inline bool BecomeUser(uid_t uid) {
  if (uid == 0) return true;
  return ::setgroups(0, nullptr) == 0 && ::setgid(uid) == 0 && ::setuid(uid) == 0;
}

// The bytes readable on fd within ms; "" at the end of the stream or the time.
inline std::string ReadSome(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, ms) <= 0) return {};
  char buffer[65536];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

struct FakeDoor {
  pid_t Pid = -1;
  bool Listening = false;

  // Listens on path as uid (the socket file given socket_mode); the first connection gets
  // frames, 50 ms apart, once it has sent its first frame, and is held until the monitor
  // closes it.
  FakeDoor(const std::string& path, uid_t uid, const std::vector<std::string>& frames,
           mode_t socket_mode = 0600) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    Pid = ::fork();
    if (Pid == 0) {
      ::close(ready[0]);
      ::_exit(Serve(path, uid, frames, socket_mode, ready[1]));
    }
    ::close(ready[1]);
    Listening = Pid > 0 && ReadSome(ready[0], 10000) == "L";
    ::close(ready[0]);
  }
  ~FakeDoor() {
    if (Pid <= 0) return;
    ::kill(Pid, SIGKILL);
    ::waitpid(Pid, nullptr, 0);
  }
  FakeDoor(const FakeDoor&) = delete;
  FakeDoor& operator=(const FakeDoor&) = delete;

 private:
  static int Serve(const std::string& path, uid_t uid, const std::vector<std::string>& frames,
                   mode_t socket_mode, int ready) {
    if (!BecomeUser(uid)) return 10;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path.c_str(), socket_mode) != 0 || ::listen(listener, 4) != 0)
      return 11;
    if (::write(ready, "L", 1) != 1) return 12;
    pollfd p{listener, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) return 13;
    const int fd = ::accept(listener, nullptr, nullptr);
    monitor::FrameReader in;
    while (!monitor::TakeFrame(in)) {
      const std::string got = ReadSome(fd, 10000);
      if (got.empty()) return 14;
      monitor::FeedFrames(in, got);
    }
    for (const std::string& frame : frames) {
      if (!platform::WriteAll(fd, frame)) return 15;
      ::usleep(50 * 1000);  // each frame read on its own, as a door's come one by one
    }
    while (!ReadSome(fd, 10000).empty()) {
    }
    return 0;
  }
};

struct MonitorRun {
  int Status = -1;     // the command's exit status; -1 when it did not end in time
  std::string Output;  // every byte it wrote to its terminal (standard error too)
};

// `melodarc monitor arguments...` as uid, on an 80 x 25 pseudo-terminal (or one of rows)
// that is its controlling terminal, until it ends (at most ten seconds).
inline MonitorRun RunMonitorCommand(const std::vector<std::string>& arguments, uid_t uid = 0,
                                    platform::Environment env = {}, unsigned short rows = 25) {
  MonitorRun run;
  int master = -1, slave = -1;
  winsize size{};
  size.ws_row = rows;
  size.ws_col = 80;
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) return run;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(master);
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    for (int fd = 0; fd < 3; ++fd) ::dup2(slave, fd);
    if (slave > 2) ::close(slave);
    if (!BecomeUser(uid)) ::_exit(99);
    ::_exit(monitor::RunMonitor(arguments, env));
  }
  ::close(slave);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[65536];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) break;  // EIO: its last user left
    if (n > 0) run.Output.append(buffer, static_cast<size_t>(n));
  }
  ::close(master);
  int status = 0;
  for (int tries = 0; tries < 200; ++tries) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      if (WIFEXITED(status)) run.Status = WEXITSTATUS(status);
      return run;
    }
    ::usleep(10000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return run;
}

}  // namespace testing_support
