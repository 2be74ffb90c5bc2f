#include "platform/descriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <string>
#include <utility>

namespace platform {
namespace {

// Tells about the number, not the file behind it: once a later open reuses the number this is true
// again, so ask before opening anything else.
bool IsOpen(int fd) { return fcntl(fd, F_GETFD) >= 0; }

TEST(OwnedFd, ClosedOnceByWhoeverHoldsItLast) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const int read_end = fds[0];
  {
    OwnedFd first(read_end);
    OwnedFd moved(std::move(first));
    EXPECT_FALSE(first.IsOpen());
    EXPECT_EQ(moved.Get(), read_end);
    OwnedFd assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.Get(), read_end);
    EXPECT_TRUE(IsOpen(read_end));
  }
  EXPECT_FALSE(IsOpen(read_end));

  OwnedFd write_end(fds[1]);
  int other[2];
  ASSERT_EQ(pipe(other), 0);
  write_end = OwnedFd(other[0]);  // the one held before is closed by the assignment
  EXPECT_FALSE(IsOpen(fds[1]));
  EXPECT_EQ(write_end.Release(), other[0]);
  EXPECT_TRUE(IsOpen(other[0])) << "a released descriptor stays open";
  // After Release nothing is held, and closing an empty holder counts as success.
  EXPECT_EQ(write_end.Close(), 0);
  OwnedFd kept(other[0]);
  kept.Reset(other[1]);
  EXPECT_FALSE(IsOpen(other[0]));
  EXPECT_EQ(kept.Close(), 0);
  EXPECT_FALSE(IsOpen(other[1]));
}

// A connected pair of sockets, ours non-blocking with a small send buffer.
struct SocketPair {
  OwnedFd Ours, Theirs;
  SocketPair() {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return;
    Ours.Reset(pair[0]);
    Theirs.Reset(pair[1]);
    int small = 4096;
    setsockopt(Ours.Get(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    fcntl(Ours.Get(), F_SETFL, O_NONBLOCK);
  }
};

TEST(WriteAll, WaitsForRoomWhileTheReaderTakesIt) {
  SocketPair sockets;
  ASSERT_TRUE(sockets.Ours.IsOpen());
  // Far more than the socket takes at once, many stalls in all, each one short.
  const std::string text(1024 * 1024, 'x');
  const pid_t reader = fork();
  if (reader == 0) {
    // After the fork both processes hold both sockets. Were this copy left open, the read below
    // would never see the end of file when the parent closes its own.
    sockets.Ours.Reset();
    char buffer[4096];
    size_t total = 0;
    for (ssize_t n; (n = read(sockets.Theirs.Get(), buffer, sizeof buffer)) > 0;) {
      total += static_cast<size_t>(n);
      if (total % (64 * 1024) < sizeof buffer) usleep(2000);  // a slow terminal
    }
    _exit(total == text.size() ? 0 : 1);
  }
  ASSERT_GT(reader, 0);
  sockets.Theirs.Reset();
  EXPECT_TRUE(WriteAll(sockets.Ours.Get(), text));
  sockets.Ours.Reset();  // the reader's end of file
  int status = -1;
  ASSERT_EQ(waitpid(reader, &status, 0), reader);
  EXPECT_EQ(status, 0) << "the reader got every byte";
}

TEST(WriteAll, GivesUpOnAStuckOrGoneReaderWithErrno) {
  SocketPair sockets;
  ASSERT_TRUE(sockets.Ours.IsOpen());
  const std::string text(256 * 1024, 'x');
  EXPECT_FALSE(WriteAll(sockets.Ours.Get(), text));  // nobody reads
  EXPECT_EQ(errno, EAGAIN);
  sockets.Theirs.Reset();
  // Writing to a socket whose peer is closed raises SIGPIPE, which by default ends the process.
  // Ignored, it leaves EPIPE to be seen.
  ASSERT_NE(signal(SIGPIPE, SIG_IGN), SIG_ERR);
  EXPECT_FALSE(WriteAll(sockets.Ours.Get(), "gone"));
  EXPECT_EQ(errno, EPIPE);
  ASSERT_NE(signal(SIGPIPE, SIG_DFL), SIG_ERR);
  EXPECT_FALSE(WriteAll(-1, "x"));
  EXPECT_EQ(errno, EBADF);
}

TEST(WriteAll, AReadableWakeDescriptorEndsTheWaitForRoom) {
  SocketPair sockets;
  ASSERT_TRUE(sockets.Ours.IsOpen());
  int wake[2];
  ASSERT_EQ(pipe(wake), 0);
  const OwnedFd wake_read(wake[0]), wake_write(wake[1]);
  ASSERT_EQ(write(wake_write.Get(), "s", 1), 1);  // a signal waits
  const size_t total = 256 * 1024;
  EXPECT_FALSE(WriteAll(sockets.Ours.Get(), std::string(total, 'x'), wake_read.Get()));
  EXPECT_EQ(errno, EINTR);
  // Given up at the first wait for room: the reader has only what the socket took then.
  fcntl(sockets.Theirs.Get(), F_SETFL, O_NONBLOCK);
  size_t arrived = 0;
  char buffer[65536];
  for (ssize_t n; (n = read(sockets.Theirs.Get(), buffer, sizeof buffer)) > 0;)
    arrived += static_cast<size_t>(n);
  EXPECT_GT(arrived, 0u);
  EXPECT_LT(arrived, total);
}

}  // namespace
}  // namespace platform
