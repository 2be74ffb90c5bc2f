// The link over real endpoints: a pty pair as the serial device, socketpairs for the
// handed-over descriptor and telnet kinds, the standard streams of a child process.
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "link/link.h"
#include "platform/clock.h"
#include "platform/descriptor.h"

namespace callerlink {
namespace {

using namespace std::string_literals;
using platform::MonotonicMs;

// A clock that only the waits for room move on: a send to a caller who takes nothing
// shows on it what it waited, to the millisecond.
const platform::Clock kWaitsOnly = platform::ManualClock(2026, 12, 22, 10, 0, 0);

// The test holds the master as the caller's side and the link opens the slave by its path.
// SlavePath stays empty if any step of the setup fails.
struct Pty {
  int Master = -1;
  std::string SlavePath;
  Pty() {
    Master = posix_openpt(O_RDWR | O_NOCTTY);
    if (Master >= 0 && grantpt(Master) == 0 && unlockpt(Master) == 0) SlavePath = ptsname(Master);
  }
  ~Pty() {
    if (Master >= 0) close(Master);
  }
  // Master goes back to -1 so that the destructor does not close the number a second time, when it
  // may already belong to another descriptor.
  void CloseMaster() {
    close(Master);
    Master = -1;
  }
};

// Ours is handed to the link, Theirs plays the caller. The pair closes Ours itself, since closing
// the link leaves a handed-over descriptor open.
struct Pair {
  int Ours = -1, Theirs = -1;
  Pair() {
    int sv[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) == 0) {
      Ours = sv[0];
      Theirs = sv[1];
    }
  }
  ~Pair() {
    if (Ours >= 0) close(Ours);
    CloseTheirs();
  }
  void CloseTheirs() {
    if (Theirs >= 0) close(Theirs);
    Theirs = -1;
  }
};

// ASSERT_TRUE needs a void function, and its failure leaves only this helper: the calling test
// carries on.
void Send(int fd, const std::string& bytes) { ASSERT_TRUE(platform::WriteAll(fd, bytes)); }

// What arrives on fd within ms.
std::string ReadFor(int fd, int ms) {
  // Reads until the time is up, even after bytes have come, so an empty result means silence for
  // the whole of ms. Only an end of file or a read error stops it sooner.
  std::string got;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 10) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

// Characters the link gives within ms, as ReadChar hands them out.
std::string TakeChars(Link& link, int ms) {
  // CharWaiting is asked before each ReadChar because ReadChar returns 0 when nothing waits, which
  // would look like a NUL typed by the caller. A carrier loss ends the wait early, but only once
  // the waiting characters are taken.
  std::string got;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (CharWaiting(link) == 0) {
      if (link.CarrierEvent) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    got.push_back(static_cast<char>(ReadChar(link)));
  }
  return got;
}

// CharWaiting has to be called first: it is the call that notices the loss and raises
// CarrierEvent. The flag alone would never change in this loop.
bool WaitCarrierLoss(Link& link, int ms) {
  for (int waited = 0; waited < ms; waited += 5) {
    if (CharWaiting(link) == 0 && link.CarrierEvent) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// With a nonzero fossil a successful OpenLink answers kFossilSignature; with 0 it answers 0
// whether or not the device opened, so those tests look at the link itself.
OpenArgs Args(int16_t fossil) {
  OpenArgs args;
  args.Port = 1;
  args.Fossil = fossil;
  return args;
}

class LinkEndpoints : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without this, a write to a peer that has closed would kill the whole test process instead of
    // failing with EPIPE.
    ASSERT_NE(signal(SIGPIPE, SIG_IGN), SIG_ERR);  // as platform/signals does
  }
};

TEST_F(LinkEndpoints, PtyAsSerialDeviceBothWaysUntilTheFarSideCloses) {
  Pty pty;
  ASSERT_FALSE(pty.SlavePath.empty());
  Link link;
  LinkTarget link_target;
  link_target.Kind = LinkKind::Serial;
  link_target.DevicePath = pty.SlavePath;
  EXPECT_EQ(OpenLink(link, link_target, Args(0)), 0);
  ASSERT_TRUE(link.Open);
  EXPECT_TRUE(link.Device.IsOpen());
  // A pty has no modem lines to read, so the loss of the caller further down has to be noticed
  // from the descriptor itself.
  EXPECT_FALSE(link.HasModemLines);
  EXPECT_EQ(NoCarrier(link), 0);
  EXPECT_EQ(PollFd(link), link.InFd);

  // Raw mode: single keys arrive without a line end, nothing is echoed back to the
  // caller, and LF goes out as LF.
  Send(pty.Master, "y");
  EXPECT_EQ(TakeChars(link, 200), "y");
  Send(pty.Master, "hi\r\n\x03\x7f");
  // The LF after a CR is dropped, so Enter counts once. Ctrl-C and DEL arrive as plain bytes,
  // where a cooked terminal would raise a signal and erase a character.
  EXPECT_EQ(TakeChars(link, 200), "hi\r\x03\x7f");
  EXPECT_EQ(ReadFor(pty.Master, 100), "");
  SendText(link, "a\nb\xff");
  EXPECT_EQ(ReadFor(pty.Master, 200), "a\nb\xff");
  EXPECT_FALSE(link.CarrierEvent);

  pty.CloseMaster();
  EXPECT_TRUE(WaitCarrierLoss(link, 1000));
  EXPECT_NE(NoCarrier(link), 0);
  // poll() ignores a negative descriptor, so a wait on a dead link does not return at once over
  // and over.
  EXPECT_EQ(PollFd(link), -1);
  CloseLink(link);
  EXPECT_FALSE(link.Open);
  // A closed link reports no loss of carrier, although the same link did so a moment before.
  EXPECT_EQ(NoCarrier(link), 0);
}

TEST_F(LinkEndpoints, CookedTerminalHandedOverIsRawUntilCloseAndStaysOpen) {
  Pty pty;
  // O_NOCTTY keeps the pty from becoming the controlling terminal of the test process.
  const int slave = open(pty.SlavePath.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  // The terminal must start out cooked, or the checks for raw mode below would prove nothing.
  ASSERT_NE(before.c_lflag & ICANON, 0u);
  const int flags_before = fcntl(slave, F_GETFL);

  Link link;
  LinkTarget link_target;
  link_target.Kind = LinkKind::Descriptor;
  link_target.Fd = slave;
  EXPECT_EQ(OpenLink(link, link_target, Args(1)), kFossilSignature);
  termios now{};
  ASSERT_EQ(tcgetattr(slave, &now), 0);
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(now.c_oflag & OPOST, 0u);
  // Going raw must leave the line speed as the terminal's owner had set it.
  EXPECT_EQ(cfgetospeed(&now), cfgetospeed(&before));

  // Something else puts the terminal back to cooked mode; the idle reset mends it in
  // place without closing the descriptor.
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &before), 0);
  // The status flags are put back as well, so that O_NONBLOCK below can only come from
  // ReapplySettings.
  ASSERT_EQ(fcntl(slave, F_SETFL, flags_before), 0);
  ReapplySettings(link);
  ASSERT_EQ(tcgetattr(slave, &now), 0);
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_NE(fcntl(slave, F_GETFL) & O_NONBLOCK, 0);
  Send(pty.Master, "k");
  EXPECT_EQ(TakeChars(link, 200), "k");
  EXPECT_EQ(ReadFor(pty.Master, 100), "");  // no echo

  CloseLink(link);
  ASSERT_EQ(tcgetattr(slave, &now), 0);
  EXPECT_NE(now.c_lflag & ICANON, 0u);
  EXPECT_NE(now.c_lflag & ECHO, 0u);
  EXPECT_EQ(fcntl(slave, F_GETFL), flags_before);  // O_NONBLOCK taken off again
  EXPECT_GE(fcntl(slave, F_GETFD), 0);             // an inherited descriptor is not ours to close
  close(slave);
}

TEST_F(LinkEndpoints, PurgeInputDropsWhatWaits) {
  Pty pty;
  Link link;
  LinkTarget link_target;
  link_target.Kind = LinkKind::Serial;
  link_target.DevicePath = pty.SlavePath;
  OpenLink(link, link_target, Args(0));
  Send(pty.Master, "junk typed ahead");
  // Gives the bytes time to cross the pty; a purge before they arrive would drop nothing and they
  // would turn up afterwards.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(CharWaiting(link), 1);
  PurgeInput(link);
  EXPECT_EQ(CharWaiting(link), 0);
  EXPECT_EQ(ReadChar(link), 0);
  Send(pty.Master, "n");
  EXPECT_EQ(TakeChars(link, 200), "n");
  CloseLink(link);
}

TEST_F(LinkEndpoints, TelnetSocketFiltersInputAndEscapesOutput) {
  Pair pair;
  Link link;
  LinkTarget link_target;
  link_target.Kind = LinkKind::Telnet;
  link_target.Fd = pair.Ours;
  EXPECT_EQ(OpenLink(link, link_target, Args(1)), kFossilSignature);
  EXPECT_TRUE(link.IsSocket);
  // A socket has no terminal mode to put back at the close.
  EXPECT_FALSE(link.RestoreMode);

  // Negotiations and a window-size report cut across writes, as a client sends them.
  const std::string pieces[] = {"\xff\xfb\x01\xff\xfd\x03he", "\xff", "\xfa\x1f\x00\x50"s,
                                "\x00\x18\xff"s, "\xf0llo\xff\xff\r\0!"s};
  std::string got;
  for (const auto& piece : pieces) {
    Send(pair.Theirs, piece);
    // Taking the characters after each piece makes the link read them separately, so the telnet
    // filter has to remember where it stood.
    got += TakeChars(link, 60);
  }
  EXPECT_EQ(got, "hello\xff\r!");

  // The literal is split because "\xffb" would be read as a single, longer hex escape.
  SendText(link, "a\xff"
                 "b");
  EXPECT_EQ(ReadFor(pair.Theirs, 100), "a\xff\xff"
                                       "b");

  pair.CloseTheirs();
  EXPECT_TRUE(WaitCarrierLoss(link, 1000));
  CloseLink(link);
}

TEST_F(LinkEndpoints, TcpSocketGetsNoDelay) {
  // A real TCP connection is needed here: the Unix socketpairs of the other tests have no
  // TCP_NODELAY.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  // The port was left at 0 for the kernel to choose; this fetches the chosen one for connect.
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  const int client = socket(AF_INET, SOCK_STREAM, 0);
  // This returns before accept is called, since the kernel completes the connection into the
  // listen queue. One thread is therefore enough.
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const int accepted = accept(listener, nullptr, nullptr);
  ASSERT_GE(accepted, 0);

  Link link;
  LinkTarget link_target;
  link_target.Kind = LinkKind::Telnet;
  link_target.Fd = accepted;
  EXPECT_EQ(OpenLink(link, link_target, Args(1)), kFossilSignature);
  int nodelay = 0;
  socklen_t size = sizeof nodelay;
  ASSERT_EQ(getsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, &nodelay, &size), 0);
  // With Nagle's algorithm on, a short prompt could sit waiting for the acknowledgement of the
  // text before it.
  EXPECT_NE(nodelay, 0);
  SendText(link, "prompt: ");
  EXPECT_EQ(ReadFor(client, 100), "prompt: ");
  CloseLink(link);
  close(accepted);
  close(client);
  close(listener);
}

TEST_F(LinkEndpoints, PlainDescriptorReadsCrLfAndCrNulAsCr) {
  Pair pair;
  Link link;
  LinkTarget link_target;
  link_target.Kind = LinkKind::Descriptor;
  link_target.Fd = pair.Ours;
  EXPECT_EQ(OpenLink(link, link_target, Args(1)), kFossilSignature);
  EXPECT_FALSE(link.HasModemLines);
  // The s suffix keeps the text whole past its embedded NUL. A lone LF, unlike one after CR, is
  // passed on.
  Send(pair.Theirs, "a\r\nb\r\0c\n\xff\xfb\x01"s);
  EXPECT_EQ(TakeChars(link, 150), "a\rb\rc\n\xff\xfb\x01");  // no telnet on this kind
  SendText(link, "\xff");
  EXPECT_EQ(ReadFor(pair.Theirs, 100), "\xff");
  CloseLink(link);
}

TEST_F(LinkEndpoints, LargeTextArrivesWholeOnASlowReader) {
  Pair pair;
  // With buffers this small the 64 KiB cannot fit at once, so SendText has to wait for room again
  // and again and resume at the right byte.
  const int small = 4096;
  setsockopt(pair.Ours, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  setsockopt(pair.Theirs, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  std::string text(64 * 1024, '\0');
  // The pattern repeats only every 251 bytes. A lost or doubled block of 512 would shift it by 10
  // places and show in the comparison.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 7 % 251);

  std::string received;
  // The reader needs a thread of its own because SendText waits for room that only reading makes.
  // Its poll limit of two seconds lets the join return even if the text stops short.
  std::thread reader([&] {
    while (received.size() < text.size()) {
      pollfd p{pair.Theirs, POLLIN, 0};
      if (poll(&p, 1, 2000) <= 0) break;
      char buffer[512];
      const ssize_t n = read(pair.Theirs, buffer, sizeof buffer);
      if (n <= 0) break;
      received.append(buffer, static_cast<size_t>(n));
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });
  Link link;
  LinkTarget link_target;
  link_target.Kind = LinkKind::Descriptor;
  link_target.Fd = pair.Ours;
  OpenLink(link, link_target, Args(1));
  SendText(link, text);
  EXPECT_FALSE(link.CarrierEvent);
  // received belongs to the reader thread until this join; it must not be looked at earlier.
  reader.join();
  EXPECT_EQ(received.size(), text.size());
  // Compared as a bool, so that a failure does not print 64 KiB of binary.
  EXPECT_TRUE(received == text);
  CloseLink(link);
}

TEST_F(LinkEndpoints, SendToAGoneOrStuckPeerEndsAsCarrierLoss) {
  {
    Pair pair;
    Link link;
    LinkTarget link_target;
    link_target.Kind = LinkKind::Descriptor;
    link_target.Fd = pair.Ours;
    OpenLink(link, link_target, Args(1));
    pair.CloseTheirs();
    SendText(link, "anyone there?");
    EXPECT_TRUE(link.HungUp);
    EXPECT_TRUE(link.CarrierEvent);
    // Only the event is cleared and HungUp stays set, so the next send must raise the event again
    // by itself.
    link.CarrierEvent = false;
    SendText(link, "again");  // stops at once and signals again
    EXPECT_TRUE(link.CarrierEvent);
    CloseLink(link);
  }
  {
    Pair pair;  // the far side stays open but never reads
    Link link;
    link.SendStallMs = 200;
    link.SendClock = kWaitsOnly;
    LinkTarget link_target;
    link_target.Kind = LinkKind::Descriptor;
    link_target.Fd = pair.Ours;
    OpenLink(link, link_target, Args(1));
    // Four MiB is more than the socket's buffers take, so the send is sure to run into the stall.
    SendText(link, std::string(4 * 1024 * 1024, 'x'));
    EXPECT_TRUE(link.CarrierEvent);
    EXPECT_EQ(MonotonicMs(link.SendClock), 200) << "given up at the stall limit, not later";
    CloseLink(link);
  }
}

// A caller who stops reading, on a small socket buffer; a pipe as the door's other
// business (the signals, the sysop's keys).
struct StalledCaller {
  // The link uses the pair's descriptor, so it is closed in the destructor's body, before the
  // members go and Pair closes Ours.
  Pair pair;
  Link link;
  int Wake[2] = {-1, -1};
  explicit StalledCaller(LinkKind kind) {
    const int small = 4096;
    setsockopt(pair.Ours, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    LinkTarget link_target;
    link_target.Kind = kind;
    link_target.Fd = pair.Ours;
    OpenLink(link, link_target, Args(1));
    if (pipe(Wake) != 0) Wake[0] = Wake[1] = -1;
  }
  ~StalledCaller() {
    CloseLink(link);
    for (int fd : Wake) close(fd);
  }
};

TEST_F(LinkEndpoints, AWaitForRoomEndsAtAWakeUpAndTheRestGoesLaterInOrder) {
  StalledCaller caller(LinkKind::Telnet);
  std::string text;
  for (int i = 0; i < 200000; ++i)
    text.push_back(static_cast<char>(i % 7 == 0 ? 0xFF : 'a' + i % 26));
  ASSERT_EQ(write(caller.Wake[1], "k", 1), 1);  // a key waits: the first wait ends at once
  // The key is never read from the pipe, so the pipe stays readable and ends any wait that watches
  // it.
  SendText(caller.link, text, {caller.Wake[0]});
  // The rest kept for later, not given up as a hang-up at the stall's end.
  EXPECT_FALSE(caller.link.CarrierEvent);
  // If nothing were left over, the order of the rest and the tail would go untested.
  ASSERT_FALSE(caller.link.Unsent.empty());

  // The caller reads again: what was left goes before the next text, IAC still doubled.
  std::string got;
  // The reader has to start before the next send: that send has no wake-up descriptor and waits
  // for the room made here. ReadFor keeps reading for its full 800 ms.
  std::thread reader([&] { got = ReadFor(caller.pair.Theirs, 800); });
  SendText(caller.link, "tail");
  EXPECT_TRUE(caller.link.Unsent.empty());
  reader.join();
  EXPECT_EQ(got, EscapeTelnet(text) + "tail");
}

TEST_F(LinkEndpoints, ALimitedWaitDropsWhatTheCallerDoesNotTake) {
  StalledCaller caller(LinkKind::Descriptor);
  caller.link.SendClock = kWaitsOnly;
  const std::string text(200000, 'x');
  LimitSendWait(caller.link, 300);
  SendText(caller.link, text);
  EXPECT_EQ(MonotonicMs(caller.link.SendClock), 300) << "the limit is waited for, and no more";
  EXPECT_FALSE(caller.link.CarrierEvent) << "dropped, not a carrier loss";
  EXPECT_TRUE(caller.link.Unsent.empty());
  // Not waited for again, and a longer limit does not undo that.
  LimitSendWait(caller.link, 5000);
  // 0 means that nothing more is waited for. The first send used up its 300 ms, and the 5000 asked
  // for now must not raise the limit again.
  EXPECT_EQ(caller.link.DropAfterMs, 0);
  SendText(caller.link, text);
  // The clock still stands at 300, so the second text was dropped without any wait.
  EXPECT_EQ(MonotonicMs(caller.link.SendClock), 300);
  EXPECT_FALSE(caller.link.CarrierEvent);
  EXPECT_TRUE(caller.link.Unsent.empty());
}

TEST_F(LinkEndpoints, UnusableDescriptorsGiveNoSignatureAndNoCrash) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const int dir = open("/", O_RDONLY | O_DIRECTORY);
  const int path_only = open("/", O_PATH);
  // Made and closed after the other descriptors are open, so none of them can be given the same
  // number.
  const int gone = dup(pipe_fds[0]);
  close(gone);
  struct Case {
    const char* name;
    LinkKind kind;
    int fd;
  } const cases[] = {
      {"closed descriptor", LinkKind::Descriptor, gone},
      {"negative descriptor", LinkKind::Telnet, -1},
      {"directory", LinkKind::Descriptor, dir},
      {"O_PATH descriptor", LinkKind::Descriptor, path_only},
      {"write end of a pipe for both ways", LinkKind::Descriptor, pipe_fds[1]},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Link link;
    LinkTarget link_target;
    link_target.Kind = c.kind;
    link_target.Fd = c.fd;
    // Unlike a serial device that will not open, a refused descriptor does not pass for a lost
    // carrier: the calls below give their empty answers and CarrierEvent stays false.
    EXPECT_NE(OpenLink(link, link_target, Args(1)), kFossilSignature);
    EXPECT_FALSE(link.Open);
    EXPECT_EQ(CharWaiting(link), 0);
    EXPECT_EQ(ReadChar(link), 0);
    EXPECT_EQ(NoCarrier(link), 0);
    SendText(link, "lost");
    PurgeInput(link);
    ReapplySettings(link);
    EXPECT_FALSE(link.CarrierEvent);
    EXPECT_EQ(PollFd(link), -1);
    CloseLink(link);
  }
  close(pipe_fds[0]);
  close(pipe_fds[1]);
  close(dir);
  close(path_only);
}

TEST_F(LinkEndpoints, SerialDeviceThatCannotBeOpenedShowsAsCarrierLoss) {
  // A missing device, an empty path and a directory.
  for (const char* path : {"/nonexistent/ttyS9", "", "/"}) {
    SCOPED_TRACE(path);
    Link link;
    LinkTarget link_target;
    link_target.Kind = LinkKind::Serial;
    link_target.DevicePath = path;
    // The same answer as for a device that did open, so the door learns of the failure only
    // through the carrier.
    EXPECT_EQ(OpenLink(link, link_target, Args(0)), 0);
    EXPECT_NE(NoCarrier(link), 0);
    EXPECT_FALSE(link.CarrierEvent);  // NoCarrier raises no event
    // The order matters: NoCarrier has been asked without raising the event, and this is the call
    // that raises it.
    EXPECT_EQ(CharWaiting(link), 0);
    EXPECT_TRUE(link.CarrierEvent);
    EXPECT_EQ(PollFd(link), -1);
    CloseLink(link);
    EXPECT_EQ(NoCarrier(link), 0);
  }
}

// The standard streams of a child: it echoes each character back after "got:" and ends
// with exit code 3 when it sees the carrier go.
TEST_F(LinkEndpoints, StandardStreamsOfAChild) {
  Pair pair;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(pair.Theirs, 0);
    dup2(pair.Theirs, 1);
    close(pair.Theirs);
    close(pair.Ours);  // else the child itself keeps the far side alive
    Link link;
    LinkTarget link_target;
    link_target.Kind = LinkKind::Stdio;
    // _exit and not exit, so that the child does not flush output buffered by the parent or run
    // the test program's cleanup. Code 1 means the link did not open, 2 that the rounds ran out.
    if (OpenLink(link, link_target, Args(1)) != kFossilSignature) _exit(1);
    // 400 rounds of at most 10 ms bound the idle wait to about four seconds, so the parent's
    // waitpid cannot hang on a child that misses the loss.
    for (int i = 0; i < 400; ++i) {
      if (CharWaiting(link)) {
        const char c = static_cast<char>(ReadChar(link));
        SendText(link, "got:"s + c);
        continue;
      }
      if (link.CarrierEvent) _exit(3);
      pollfd p{PollFd(link), POLLIN, 0};
      poll(&p, 1, 10);
    }
    _exit(2);
  }
  close(pair.Theirs);
  // Set to -1 by hand, as Ours is below, so that Pair's destructor does not close either number
  // again.
  pair.Theirs = -1;
  Send(pair.Ours, "x");
  EXPECT_EQ(ReadFor(pair.Ours, 300), "got:x");
  // The child has closed its copy, so this closes the last one, and that is the hang-up the child
  // must notice.
  close(pair.Ours);
  pair.Ours = -1;
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
}

TEST_F(LinkEndpoints, StandardStreamsClosedInAChild) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only the input is gone and descriptor 1 is still open; that must be enough for the link to
    // refuse.
    close(0);
    Link link;
    LinkTarget link_target;
    link_target.Kind = LinkKind::Stdio;
    _exit(OpenLink(link, link_target, Args(1)) == kFossilSignature || link.Open ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Every message the far side of a SOCK_SEQPACKET pair received: one for each write.
std::vector<std::string> Messages(int fd) {
  std::vector<std::string> got;
  // At 128 KiB the buffer is well above the largest message sent here, 16385 bytes; a longer one
  // would be cut off by recv.
  char buffer[1 << 17];
  for (;;) {
    // MSG_DONTWAIT ends the loop once the queue is empty, so "nothing was sent" can be checked
    // without a delay.
    const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n <= 0) return got;
    got.emplace_back(buffer, static_cast<size_t>(n));
  }
}

TEST_F(LinkEndpoints, HeldSendsGoInOneWriteInOrder) {
  int sv[2];
  // SOCK_SEQPACKET keeps the boundary of each write, which a stream socket would lose, so the
  // number of writes can be counted.
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sv), 0);
  Link link;
  ASSERT_EQ(OpenLink(link, {.Kind = LinkKind::Telnet, .Fd = sv[0], .DevicePath = ""}, Args(1)),
            kFossilSignature);

  // Held: nothing goes until SendHeld, then all of it in one write, IAC doubled.
  HoldSends(link);
  SendText(link, "echo");
  SendText(link, "\r\n\xff");
  SendText(link, "prompt: ");
  EXPECT_TRUE(Messages(sv[1]).empty());
  SendHeld(link);
  EXPECT_EQ(Messages(sv[1]), std::vector<std::string>{"echo\r\n\xff\xffprompt: "});
  SendText(link, "later");  // no longer held
  EXPECT_EQ(Messages(sv[1]), std::vector<std::string>{"later"});

  // A whole screen held goes at once when it passes 16 KiB.
  HoldSends(link);
  const std::string screen(16 * 1024, 'x');
  SendText(link, "a");
  // One held byte and 16384 more make 16385, just over the limit, and they leave together as one
  // message.
  SendText(link, screen);
  EXPECT_EQ(Messages(sv[1]), std::vector<std::string>{"a" + screen});
  // The early write did not end the hold: this byte waits again until the link is closed.
  SendText(link, "b");
  EXPECT_TRUE(Messages(sv[1]).empty());

  // Closing the link sends what is still held.
  CloseLink(link);
  EXPECT_EQ(Messages(sv[1]), std::vector<std::string>{"b"});
  close(sv[0]);
  close(sv[1]);
}

}  // namespace
}  // namespace callerlink
