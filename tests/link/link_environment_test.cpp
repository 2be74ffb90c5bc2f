/*
 * Checks in tables how a caller's connection is chosen. The first test hands text to
 * ParseLinkValue and compares kind and descriptor; the second puts at most one variable in an
 * Environment and lets ChooseConnection pick a serial device from the resulting facts. Rows run
 * under SCOPED_TRACE, so a failure names its row.
 */
#include <gtest/gtest.h>

#include "link/choose_connection.h"
#include "link/link.h"

namespace callerlink {
namespace {

TEST(LinkValue, HandedOverConnection) {
  struct Case {
    const char* value;
    LinkKind kind;
    int fd;
  };
  // Letter case and outer blanks do not count, so " STDIO " equals "stdio". The number must be
  // whole and fit: "fd:3x" and "fd:99999999999" give -1 but keep their kind.
  const Case cases[] = {
      {"", LinkKind::Stdio, -1},
      {"stdio", LinkKind::Stdio, -1},
      {" STDIO ", LinkKind::Stdio, -1},
      {"fd:7", LinkKind::Descriptor, 7},
      {"FD:0", LinkKind::Descriptor, 0},
      {"telnet:12", LinkKind::Telnet, 12},
      {"Telnet:3 ", LinkKind::Telnet, 3},
      // Unreadable values name no descriptor, so the door reports the link unusable
      // instead of silently taking the standard streams.
      {"fd:", LinkKind::Descriptor, -1},
      {"fd:-3", LinkKind::Descriptor, -1},
      {"fd:3x", LinkKind::Descriptor, -1},
      {"fd:99999999999", LinkKind::Descriptor, -1},
      {"telnet:", LinkKind::Telnet, -1},
      {"socket", LinkKind::Descriptor, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const LinkTarget link_target = ParseLinkValue(c.value);
    EXPECT_EQ(link_target.Kind, c.kind);
    EXPECT_EQ(link_target.Fd, c.fd);
  }
}

TEST(LinkValue, SerialDeviceOfThePort) {
  struct Case {
    int16_t port;
    const char* com_name;
    const char* com_value;
    const char* want;
  };
  // Without an override port n opens /dev/ttyS(n-1), so port 4 gives /dev/ttyS3; an empty override
  // counts as none.
  const Case cases[] = {
      {1, nullptr, nullptr, "/dev/ttyS0"},
      {4, nullptr, nullptr, "/dev/ttyS3"},
      {2, "KARVEL_COM2", "/dev/pts/5", "/dev/pts/5"},
      {3, "KARVEL_COM1", "/dev/pts/5", "/dev/ttyS2"},  // another port's device is not ours
      {1, "KARVEL_COM1", "", "/dev/ttyS0"},
      {0, nullptr, nullptr, ""},  // no port: nothing that could be opened
      {-2, nullptr, nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    platform::Environment env;
    if (c.com_name) env.Values[c.com_name] = c.com_value;
    const LinkTarget link_target =
        ChooseConnection(FactsFromEnvironment(env, /*fossil_mode=*/0, c.port, /*console_fd=*/-1));
    // The kind stays Serial even for port 0; only the empty path tells that there is no device.
    EXPECT_EQ(link_target.Kind, LinkKind::Serial);
    EXPECT_EQ(link_target.DevicePath, c.want);
  }
}

}  // namespace
}  // namespace callerlink
