/*
 * Checks which descriptor or device is chosen to carry the caller, given the KARVEL_LINK setting,
 * DOOR32.SYS, the /FD mode and the COM port. ChooseConnection gets these in a ConnectionFacts and
 * asks its Probe about descriptors, so the table of cases runs on an invented process without real
 * sockets. FactsFromEnvironment is tried with a made-up environment. DescribeFd, which fills the
 * same FdFacts from the system, is tried on a real socket pair and a directory.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>

#include "link/choose_connection.h"

namespace callerlink {
namespace {

// The descriptors of one imagined door process.
constexpr int kConsole = 4;  // the sysop's terminal
constexpr int kSocket = 5;
constexpr int kConsoleAgain = 6;  // another descriptor on the sysop's terminal device
constexpr int kSerial = 7;
constexpr int kDirectory = 8;
// Process makes no entry for this number, so the probe answers with default facts.
constexpr int kClosed = 9;

// Device is the same for all terminals made here, so two of them differ by RDevice and Inode
// alone.
FdFacts Terminal(uint64_t rdev, uint64_t ino) {
  FdFacts f;
  f.Open = f.Terminal = true;
  f.RDevice = rdev;
  f.Device = 5;
  f.Inode = ino;
  return f;
}

std::map<int, FdFacts> Process(bool stdio_is_console) {
  std::map<int, FdFacts> fds;
  // The standard streams are either the sysop's own terminal, with the same facts as kConsole, or
  // a different one that may carry the caller.
  fds[0] = fds[1] = stdio_is_console ? Terminal(0x8803, 33) : Terminal(0x8802, 32);
  fds[kConsole] = Terminal(0x8803, 33);
  fds[kConsoleAgain] = Terminal(0x8803, 33);
  fds[kSerial] = Terminal(0x4000, 70);
  FdFacts socket;
  socket.Open = socket.Socket = true;
  socket.Device = 8;
  socket.Inode = 500;
  fds[kSocket] = socket;
  FdFacts dir;
  dir.Open = dir.Directory = true;
  dir.Device = 1;
  dir.Inode = 2;
  fds[kDirectory] = dir;
  return fds;
}

struct Case {
  const char* name;
  std::optional<std::string> karvel_link;
  std::optional<Door32Connection> door32;
  int16_t fossil;
  bool stdio_is_console;
  LinkKind kind;
  // Compared for the Telnet and Descriptor kinds alone; the device path is compared in every case.
  int fd = -1;
  std::string device = {};
};

TEST(ChooseConnection, OrderOfChoices) {
  using K = LinkKind;
  const Door32Connection telnet_on_socket{2, kSocket};
  // A KARVEL_LINK that names the console gives no link even with /FD, but a DOOR32.SYS entry that
  // cannot be used falls back to the standard streams when /FD is set. The serial port is reached
  // when DOOR32.SYS is absent, not when it says type 0. The handle 1LL << 40 must be refused
  // before it is narrowed: cut to 32 bits it would be descriptor 0.
  const Case cases[] = {
      {"KARVEL_LINK wins over DOOR32.SYS", "fd:5", Door32Connection{1, kSerial}, 1, false,
       K::Descriptor, kSocket},
      {"KARVEL_LINK telnet without /FD", "telnet:5", std::nullopt, 0, false, K::Telnet, kSocket},
      {"KARVEL_LINK stdio", "stdio", telnet_on_socket, 1, false, K::Stdio},
      {"KARVEL_LINK naming the console", "fd:4", std::nullopt, 1, false, K::None},
      {"KARVEL_LINK stdio on the console", "stdio", std::nullopt, 1, true, K::None},
      {"DOOR32.SYS type 2, open socket", std::nullopt, telnet_on_socket, 0, false, K::Telnet,
       kSocket},
      {"type 2, socket not inherited, /FD", std::nullopt, Door32Connection{2, kClosed}, 1, false,
       K::Stdio},
      {"type 2, handle -1, /FD", std::nullopt, Door32Connection{2, -1}, 1, false, K::Stdio},
      {"type 2 naming a terminal, /FD", std::nullopt, Door32Connection{2, kSerial}, 1, false,
       K::Stdio},
      {"type 2 naming a directory, no /FD", std::nullopt, Door32Connection{2, kDirectory}, 0, false,
       K::None},
      {"type 2, handle beyond int", std::nullopt, Door32Connection{2, 1LL << 40}, 1, false,
       K::Stdio},
      {"type 1, open terminal", std::nullopt, Door32Connection{1, kSerial}, 0, false, K::Descriptor,
       kSerial},
      {"type 1 naming a socket, no /FD", std::nullopt, Door32Connection{1, kSocket}, 0, false,
       K::None},
      {"type 1 naming the console", std::nullopt, Door32Connection{1, kConsole}, 1, false,
       K::Stdio},
      {"type 1 on the console's device", std::nullopt, Door32Connection{1, kConsoleAgain}, 0, false,
       K::None},
      {"type 0 with /FD", std::nullopt, Door32Connection{0, 0}, 1, false, K::Stdio},
      {"type 0 without /FD: local", std::nullopt, Door32Connection{0, 0}, 0, false, K::None},
      {"/FD but the streams are the console", std::nullopt, Door32Connection{0, -1}, 1, true,
       K::None},
      {"no DOOR32.SYS, /FD", std::nullopt, std::nullopt, 1, false, K::Stdio},
      {"no DOOR32.SYS, no /FD: the port", std::nullopt, std::nullopt, 0, false, K::Serial, -1,
       "/dev/ttyS1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto fds = Process(c.stdio_is_console);
    ConnectionFacts facts;
    facts.KarvelLink = c.karvel_link;
    facts.Door32 = c.door32;
    facts.FossilMode = c.fossil;
    // DOS counts ports from 1 and Linux from 0, so port 2 becomes /dev/ttyS1.
    facts.ComPort = 2;
    facts.ConsoleFd = kConsole;
    facts.Probe = [&fds](int fd) {
      auto it = fds.find(fd);
      return it == fds.end() ? FdFacts{} : it->second;
    };
    const LinkTarget link_target = ChooseConnection(facts);
    EXPECT_EQ(link_target.Kind, c.kind);
    if (c.kind == K::Telnet || c.kind == K::Descriptor) {
      EXPECT_EQ(link_target.Fd, c.fd);
    }
    // A choice other than the serial port must leave the path empty.
    EXPECT_EQ(link_target.DevicePath, c.device);
  }
}

TEST(ChooseConnection, HeadlessConsoleAndComDevice) {
  // Port 3 picks the KARVEL_COM3 variable, whose value takes the place of a /dev/ttyS name. The -1
  // says that there is no console.
  ConnectionFacts facts =
      FactsFromEnvironment(platform::Environment{{{"KARVEL_COM3", "/dev/ttyUSB0"}}}, 0, 3, -1);
  EXPECT_FALSE(facts.KarvelLink);
  EXPECT_EQ(ChooseConnection(facts).DevicePath, "/dev/ttyUSB0");
  facts.FossilMode = 1;
  EXPECT_EQ(ChooseConnection(facts).Kind, LinkKind::Stdio);  // no console: nothing to avoid
}

TEST(DescribeFd, RealDescriptors) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  const FdFacts s = DescribeFd(sv[0]);
  EXPECT_TRUE(s.Open);
  EXPECT_TRUE(s.Socket);
  EXPECT_FALSE(s.Terminal);
  close(sv[0]);
  close(sv[1]);
  // The number is still in sv[0] but its descriptor is gone, which must read as not open rather
  // than as an error.
  EXPECT_FALSE(DescribeFd(sv[0]).Open);
  EXPECT_FALSE(DescribeFd(-1).Open);
  const int dir = open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  EXPECT_TRUE(DescribeFd(dir).Directory);
  close(dir);
}

}  // namespace
}  // namespace callerlink
