// What the door asks of a link target, for every kind: the kinds are told apart in link/
// only, so a kind added or changed shows here.
#include "link/link_target.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace callerlink {
namespace {

TEST(LinkTarget, QuestionsOfEveryKind) {
  struct Case {
    const char* name;
    LinkTarget target;
    bool connection, standard_streams, telnet, serial;
    std::vector<int> descriptors;
    std::string device;
  };
  const Case kCases[] = {
      {"none", {}, false, false, false, false, {}, ""},
      {"stdio", {LinkKind::Stdio, -1, ""}, true, true, false, false, {0, 1}, ""},
      {"fd:5", {LinkKind::Descriptor, 5, ""}, true, false, false, false, {5}, ""},
      {"fd: without a number", {LinkKind::Descriptor, -1, ""}, true, false, false, false, {}, ""},
      {"telnet:0", {LinkKind::Telnet, 0, ""}, true, false, true, false, {0}, ""},
      {"serial", {LinkKind::Serial, -1, "/dev/ttyS0"}, true, false, false, true, {}, "/dev/ttyS0"},
      {"serial without a port", {LinkKind::Serial, -1, ""}, true, false, false, true, {}, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HasConnection(c.target), c.connection);
    EXPECT_EQ(CarriesStandardStreams(c.target), c.standard_streams);
    EXPECT_EQ(SpeaksTelnet(c.target), c.telnet);
    EXPECT_EQ(IsSerialDevice(c.target), c.serial);
    EXPECT_EQ(DescriptorsOf(c.target), c.descriptors);
    EXPECT_EQ(DeviceOf(c.target), c.device);
  }
}

}  // namespace
}  // namespace callerlink
