// The real monitor command on a terminal of its own, against stand-in doors of other
// users and hostile ones.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "monitor/wire.h"
#include "tests/support/fake_door.h"
#include "tests/support/temp_dir.h"

namespace monitor {
namespace {

using testing_support::FakeDoor;
using testing_support::kNobody;
using testing_support::MonitorRun;
using testing_support::RunMonitorCommand;
using testing_support::TempDir;

const std::string kEnded = "The door on node 3 has ended.";

std::vector<std::string> AttachAndEnd(const std::vector<std::string>& between = {}) {
  std::vector<std::string> frames{EncodeFrame(FrameType::Facts, "3\tJane Caller\t60")};
  frames.insert(frames.end(), between.begin(), between.end());
  frames.push_back(EncodeFrame(FrameType::Ended, kEnded));
  return frames;
}

TEST(MonitorCommand, AttachesOnlyToItsOwnUsersDoorOrForRootToTheOwnerOfSocketAndDirectory) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run doors and monitors as other users";
  struct Case {
    const char* what;
    uid_t monitor, door, directory_owner;
    mode_t directory_mode, socket_mode;
    bool attaches;
  };
  const Case kCases[] = {
      {"root, a user's door in that user's directory", 0, kNobody, kNobody, 0755, 0600, true},
      {"root, a user's door in root's open directory", 0, kNobody, 0, 0777, 0600, false},
      {"root, a root door in a user's directory", 0, 0, kNobody, 0755, 0600, false},
      {"root, a root door in root's directory", 0, 0, 0, 0755, 0600, true},
      {"a user, that user's door", kNobody, kNobody, kNobody, 0755, 0600, true},
      {"a user, a root door it can reach", kNobody, 0, 0, 0755, 0666, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir top;
    ASSERT_EQ(::chmod(top.Path.c_str(), 0755), 0);
    const std::string dir = top / "node";
    ASSERT_EQ(::mkdir(dir.c_str(), c.directory_mode), 0);
    ASSERT_EQ(::chmod(dir.c_str(), c.directory_mode), 0);
    ASSERT_EQ(::chown(dir.c_str(), c.directory_owner, c.directory_owner), 0);
    const std::string path = dir + "/node3.sock";
    FakeDoor door(path, c.door, AttachAndEnd(), c.socket_mode);
    ASSERT_TRUE(door.Listening);
    const MonitorRun run = RunMonitorCommand({path}, c.monitor);
    if (c.attaches) {
      EXPECT_EQ(run.Status, 0) << run.Output;
      EXPECT_NE(run.Output.find(kEnded), std::string::npos) << run.Output;
    } else {
      EXPECT_EQ(run.Status, 1) << run.Output;
      EXPECT_NE(run.Output.find("Refused: " + path), std::string::npos) << run.Output;
      EXPECT_EQ(run.Output.find(kEnded), std::string::npos) << run.Output;
      EXPECT_EQ(run.Output.find("\x1b[?1049h"), std::string::npos) << "nothing drawn";
    }
  }
}

}  // namespace
}  // namespace monitor
