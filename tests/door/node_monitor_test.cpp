#include "door/node_monitor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "screen/print_coded.h"
#include "tests/support/fake_monitor.h"
#include "tests/support/headless.h"

namespace {

using monitor::FrameType;
using testing_support::FakeMonitor;

struct MonitoredDoor {
  testing_support::TempDir Dir;
  testing_support::InDirectory Here{Dir.Path};
  DoorContext D = testing_support::HeadlessContext();
  MonitoredDoor() {
    D.Caller.LocalMode = 0;
    D.Caller.NodeNumber = 3;
    D.Caller.UserName = "Jane Caller";
    D.Caller.MinutesLeft = 60;
    D.Startup.EntryMinute = platform::MinuteOfDay(D.Io.Clock);
    D.Io.Env.Values["KARVEL_MONITOR"] = Dir / "node%N.sock";
  }
  ~MonitoredDoor() { door::CloseMonitor(D); }
  std::string Path() const { return Dir / "node3.sock"; }
};

TEST(NodeMonitor, LocalCallListensOnNothing) {
  MonitoredDoor door_run;
  door_run.D.Caller.LocalMode = 1;
  door::OpenMonitor(door_run.D);
  EXPECT_EQ(door::MonitorPollFd(door_run.D), -1);
  struct stat st {};
  EXPECT_NE(::lstat(door_run.Path().c_str(), &st), 0);
}

TEST(NodeMonitor, FactsAreTheNodesAsTheyAreNow) {
  MonitoredDoor door_run;
  DoorContext& d = door_run.D;
  door::OpenMonitor(d);
  platform::AdvanceClock(d.Io.Clock, 5 * 60 * 1000);  // five minutes into the call
  FakeMonitor query(door_run.Path());
  query.Send(FrameType::Query);
  door::ServiceMonitor(d);
  door::ServiceMonitor(d);
  const std::vector<monitor::Frame> answer = query.Receive();
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_EQ(monitor::ParseFacts(answer[0].Payload), (monitor::NodeFacts{3, "Jane Caller", 55}));
}

TEST(NodeMonitor, WhatTheDoorWritesReachesTheMonitorAtOnce) {
  MonitoredDoor door_run;
  DoorContext& d = door_run.D;
  door::OpenMonitor(d);
  FakeMonitor sysop(door_run.Path());
  sysop.Send(FrameType::Attach, "25 80");
  door::ServiceMonitor(d);
  door::ServiceMonitor(d);
  sysop.Receive();
  // No wait and no service in between: the output itself hands the bytes over.
  screen::PrintCoded(d, std::string_view("Hello caller"), {.Foreground = 14, .NewLine = 1});
  EXPECT_NE(FakeMonitor::ScreenBytes(sysop.Receive()).find("Hello"), std::string::npos);
}

}  // namespace
