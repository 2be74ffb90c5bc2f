#include <gtest/gtest.h>

#include "link/choose_connection.h"
#include "link/link.h"

namespace callerlink {
namespace {

TEST(SpecFromEnvironment, HandedOverConnection) {
  struct Case {
    const char* value;  // nullptr: KARVEL_LINK unset
    LinkKind kind;
    int fd;
  };
  const Case cases[] = {
      {nullptr, LinkKind::Stdio, -1},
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
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    platform::Environment env;
    if (c.value) env.Values["KARVEL_LINK"] = c.value;
    OpenArgs args;
    args.Port = 1;
    args.Fossil = 1;
    const LinkSpec link_spec = SpecFromEnvironment(args, env);
    EXPECT_EQ(link_spec.Kind, c.kind);
    EXPECT_EQ(link_spec.Fd, c.fd);
  }
}

TEST(SpecFromEnvironment, SerialDeviceOfThePort) {
  struct Case {
    int16_t port;
    const char* com_name;
    const char* com_value;
    const char* want;
  };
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
    env.Values["KARVEL_LINK"] = "fd:5";  // not looked at without the FOSSIL flag
    if (c.com_name) env.Values[c.com_name] = c.com_value;
    OpenArgs args;
    args.Port = c.port;
    const LinkSpec link_spec = SpecFromEnvironment(args, env);
    EXPECT_EQ(link_spec.Kind, LinkKind::Serial);
    EXPECT_EQ(link_spec.DevicePath, c.want);
  }
}

}  // namespace
}  // namespace callerlink
