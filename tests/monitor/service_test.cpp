#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "monitor/monitor.h"
#include "platform/console/console.h"
#include "platform/console/screen_model.h"
#include "tests/support/fake_monitor.h"
#include "tests/support/temp_dir.h"

namespace monitor {
namespace {

using testing_support::FakeMonitor;
using testing_support::InDirectory;
using testing_support::TempDir;

// A node with a headless console, a manual clock and its socket in a temporary
// directory, which is also the working directory (where KARVEL.ERR goes).
struct MonitoredNode {
  TempDir Dir;
  InDirectory Here{Dir.Path};
  MonitorState M;
  platform::Console Console;
  platform::Clock Clock = platform::ManualClock(2026, 12, 22, 10, 0, 0);
  platform::Environment Env;
  NodeFacts Facts{3, "Jane Caller", 60};
  MonitoredNode() { Env.Values["KARVEL_MONITOR"] = Dir / "node%N.sock"; }
  ~MonitoredNode() { CloseMonitor(M, Console, 3); }
  std::string Path() const { return Dir / "node3.sock"; }
  void Open() { OpenMonitor(M, Env, 3); }
  bool Service() { return ServiceMonitor(M, Console, Clock, Facts); }
  // A monitor connected and attached with a terminal of 25 x 80.
  std::unique_ptr<FakeMonitor> Attach() {
    auto sysop = std::make_unique<FakeMonitor>(Path());
    sysop->Send(FrameType::Attach);
    Service();  // accepts
    Service();  // reads the attach
    return sysop;
  }
};

TEST(MonitorSocket, PrivateAndRemovedAtTheEnd) {
  MonitoredNode node;
  node.Open();
  // A descriptor of 0 or above means the service is listening; -1 means there is nothing to wait
  // on.
  ASSERT_GE(MonitorPollFd(node.M, node.Console), 0) << node.M.Note;
  struct stat st {};
  ASSERT_EQ(::lstat(node.Path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  CloseMonitor(node.M, node.Console, 3);
  EXPECT_NE(::lstat(node.Path().c_str(), &st), 0);
  EXPECT_EQ(MonitorPollFd(node.M, node.Console), -1);
}

TEST(MonitorSocket, DeadDoorsFileReplacedLiveDoorsAndOtherFilesLeftAlone) {
  MonitoredNode dead_run;
  {
    // A door killed with SIGKILL: its socket file stays, nobody listens.
    const platform::OwnedFd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, dead_run.Path().c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  dead_run.Open();
  EXPECT_GE(MonitorPollFd(dead_run.M, dead_run.Console), 0) << dead_run.M.Note;

  // A second door on the same node while the first still runs: no monitor, call goes on.
  MonitorState second;
  platform::Console second_console;
  OpenMonitor(second, dead_run.Env, 3);
  EXPECT_EQ(MonitorPollFd(second, second_console), -1);
  EXPECT_EQ(second.Note,
            "no monitor on node 3: " + dead_run.Path() + " is in use by a running door");
  CloseMonitor(second, second_console, 3);
  EXPECT_FALSE(std::filesystem::exists("KARVEL.ERR")) << "the error log holds trap lines only";
  FakeMonitor still(dead_run.Path());
  EXPECT_TRUE(still.Fd.IsOpen()) << "the second door must not remove the first one's socket";

  MonitoredNode file_run;
  std::ofstream(file_run.Path()) << "not a socket";
  file_run.Open();
  EXPECT_EQ(MonitorPollFd(file_run.M, file_run.Console), -1);
  std::ifstream kept(file_run.Path());
  std::string text;
  std::getline(kept, text);
  EXPECT_EQ(text, "not a socket");
}

TEST(MonitorService, AttachShowsTheWholeConsoleAndKeysBecomeLocalKeys) {
  MonitoredNode node;
  platform::WriteConsole(node.Console, "Hello caller\x1b[1;31m\x1b]0;title\a");
  platform::PutCell(node.Console.Model, 25, 1, platform::Cell{'S', 0x70});  // status bar row
  node.Open();
  const auto sysop = node.Attach();
  std::vector<Frame> frames = sysop->Receive();
  ASSERT_GE(frames.size(), 3u);
  EXPECT_EQ(frames[0].Type, FrameType::Facts);
  EXPECT_EQ(ParseFacts(frames[0].Payload), node.Facts);
  EXPECT_FALSE(sysop->Garbled);
  EXPECT_EQ(sysop->Screen.Copy.Cells, node.Console.Model.Cells) << "every cell, as cells";
  EXPECT_EQ(sysop->Screen.Copy.Row, node.Console.Model.Row);
  EXPECT_EQ(sysop->Screen.Copy.Col, node.Console.Model.Col);
  EXPECT_FALSE(sysop->Screen.DisplayOff);

  // Only what changed goes out afterwards, and the bell as a bell.
  platform::WriteConsole(node.Console, "!");
  platform::RingLocalBell(node.Console);
  EXPECT_TRUE(sysop->Receive().empty()) << "the console itself sends nothing";
  FlushMonitor(node.M, node.Console);
  frames = sysop->Receive();
  ASSERT_EQ(FakeMonitor::Count(frames, FrameType::Cells), 1u);
  for (const Frame& f : frames) {
    if (f.Type != FrameType::Cells) continue;
    EXPECT_EQ(DecodeCells(f.Payload)->size(), 1u) << "one run";
  }
  EXPECT_EQ(FakeMonitor::Count(frames, FrameType::Bell), 1u);
  EXPECT_EQ(sysop->Row(1), platform::RowText(node.Console.Model, 1));
  FlushMonitor(node.M, node.Console);
  EXPECT_TRUE(sysop->Receive().empty()) << "nothing changed, nothing sent";

  sysop->Send(FrameType::Keys, "\x1b[A"
                               "x");
  node.Service();
  EXPECT_EQ(platform::TakeKey(node.Console.Keys), std::string("\0H", 2));
  EXPECT_EQ(platform::TakeKey(node.Console.Keys), "x");
}

TEST(MonitorService, EverySleepForInputIsCountedAndToldAfterTheScreen) {
  MonitoredNode node;
  node.Open();
  const WaitState at_prompt{.Row = 2, .Col = 37, .CallerRead = 14, .Line = "Enter 0 :"};
  TellWaiting(node.M, node.Console, at_prompt);  // no monitor yet: counted, nobody told
  const auto sysop = node.Attach();
  sysop->Receive();
  auto told = [&] {
    std::vector<WaitState> waits;
    for (const Frame& f : sysop->Receive())
      if (f.Type == FrameType::Waiting) waits.push_back(*DecodeWaitState(f.Payload));
    return waits;
  };
  auto sleep = [&](uint64_t n) {
    WaitState w = at_prompt;
    w.Sleeps = n;
    return w;
  };
  TellWaiting(node.M, node.Console, at_prompt);
  TellWaiting(node.M, node.Console, at_prompt);  // a wake-up that changed nothing
  EXPECT_EQ(told(), (std::vector<WaitState>{sleep(2), sleep(3)}));

  // A change on the screen goes first, then the wait; any screen frame after it says
  // that the door is at work again.
  platform::WriteConsole(node.Console, "x");
  TellWaiting(node.M, node.Console, at_prompt);
  const std::vector<Frame> frames = sysop->Receive();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].Type, FrameType::Cells);
  EXPECT_EQ(frames[1].Type, FrameType::Cursor);
  EXPECT_EQ(frames[2].Type, FrameType::Waiting);
  EXPECT_TRUE(sysop->Screen.Waiting);
  platform::WriteConsole(node.Console, "y");
  FlushMonitor(node.M, node.Console);
  sysop->Receive();
  EXPECT_FALSE(sysop->Screen.Waiting) << "at work after its wait";

  // The monitor's keys are counted as the door takes them in.
  sysop->Send(FrameType::Keys, "\x1b[Ax");
  node.Service();
  EXPECT_EQ(node.M.KeyBytes, 4u);
}

TEST(MonitorService, DisplayOffSendsABlankScreenAndOnEverythingAgain) {
  MonitoredNode node;
  platform::WriteConsole(node.Console, "\x1b[5;1HThe caller's screen");
  node.Open();
  const auto sysop = node.Attach();
  sysop->Receive();
  platform::SetDisplayOff(node.Console, true);
  platform::WriteConsole(node.Console, "\x1b[6;1Hstill written");  // the model goes on
  FlushMonitor(node.M, node.Console);
  sysop->Receive();
  EXPECT_TRUE(sysop->Screen.DisplayOff);
  EXPECT_EQ(sysop->Screen.Copy.Cells, platform::ScreenModel{}.Cells) << "blank";
  EXPECT_FALSE(sysop->Screen.Copy.CursorVisible);
  EXPECT_EQ(platform::RowText(node.Console.Model, 6).substr(0, 13), "still written");

  platform::SetDisplayOff(node.Console, false);
  FlushMonitor(node.M, node.Console);
  sysop->Receive();
  EXPECT_FALSE(sysop->Screen.DisplayOff);
  EXPECT_EQ(sysop->Screen.Copy.Cells, node.Console.Model.Cells);
  EXPECT_TRUE(sysop->Screen.Copy.CursorVisible);
}

TEST(MonitorService, AMonitorThatLagsGetsTheLatestScreenNotABacklog) {
  MonitoredNode node;
  node.Open();
  const auto sysop = node.Attach();
  sysop->Receive();
  // Screens change faster than the monitor reads: while something still waits for it,
  // nothing more is queued, and what it finally gets is the console as it is then.
  for (int i = 0; i < 200; ++i) {
    platform::WriteConsole(node.Console,
                           "\x1b[2J" + std::string(1900, static_cast<char>('a' + i % 26)));
    FlushMonitor(node.M, node.Console);
    EXPECT_LE(node.M.Peer.Outbox.size(), 2 * platform::kScreenCells + 200);
  }
  for (int i = 0; i < 50 && !(sysop->Screen.Copy.Cells == node.Console.Model.Cells); ++i) {
    sysop->Receive();
    FlushMonitor(node.M, node.Console);
  }
  EXPECT_EQ(sysop->Screen.Copy.Cells, node.Console.Model.Cells);
  EXPECT_TRUE(MonitorAttached(node.M));
}

TEST(MonitorService, OneMonitorAtATimeQueriesAnswered) {
  MonitoredNode node;
  node.Open();
  const auto first = node.Attach();
  ASSERT_TRUE(MonitorAttached(node.M));

  FakeMonitor second(node.Path());
  second.Send(FrameType::Attach);
  FakeMonitor query(node.Path());
  query.Send(FrameType::Query);
  node.Service();
  node.Service();
  bool eof = false;
  std::vector<Frame> refused = second.Receive(&eof);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].Type, FrameType::Refused);
  EXPECT_EQ(refused[0].Payload, "Node 3 already has a monitor attached.");
  EXPECT_TRUE(eof);
  std::vector<Frame> answer = query.Receive(&eof);
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_EQ(answer[0].Type, FrameType::Facts);
  EXPECT_TRUE(eof);
  EXPECT_TRUE(MonitorAttached(node.M)) << "the first monitor stays";
}

TEST(MonitorService, GoneStuckOrGarbledMonitorsAreDropped) {
  struct Case {
    const char* what;
    int action;  // 0 hang up, 1 stop reading, 2 oversized frame
  };
  for (const Case c : {Case{"hung up", 0}, Case{"stopped reading", 1}, Case{"garbled", 2}}) {
    SCOPED_TRACE(c.what);
    MonitoredNode node;
    node.Open();
    auto sysop = node.Attach();
    ASSERT_TRUE(MonitorAttached(node.M));
    if (c.action == 0) sysop.reset();
    if (c.action == 2) sysop->Send(FrameType::Keys, std::string(kMonitorFrameMax + 1, 'k'));
    // The caller's screen keeps changing; with a monitor that reads nothing the outbox
    // fills and then stays full.
    for (int i = 0; i < 400 && MonitorAttached(node.M); ++i) {
      platform::WriteConsole(node.Console, i % 2 ? "\x1b[2J\x1b[1;31m" : "\x1b[0;44m");
      platform::WriteConsole(node.Console, std::string(1500, static_cast<char>('A' + i % 26)));
      platform::AdvanceClock(node.Clock, 100);
      node.Service();
    }
    EXPECT_FALSE(MonitorAttached(node.M));
    EXPECT_FALSE(node.Console.Remote.Live) << "nothing more is made for it";
    platform::WriteConsole(node.Console, "the call goes on");  // nothing waits or fails
    EXPECT_TRUE(platform::TakeRemoteUpdate(node.Console).Empty());
    // Room for the next monitor.
    const auto next = node.Attach();
    EXPECT_TRUE(MonitorAttached(node.M));
  }
}

TEST(MonitorService, OutOfDescriptorsTheListeningSocketDoesNotKeepWaking) {
  MonitoredNode node;
  node.Open();
  FakeMonitor sysop(node.Path());
  sysop.Send(FrameType::Attach);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  const int lowest_free = ::dup(0);
  ::close(lowest_free);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(lowest_free);  // the accepted socket would not fit
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  node.Service();
  pollfd p{MonitorPollFd(node.M, node.Console), POLLIN, 0};
  const int still_ready = ::poll(&p, 1, 0);
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(still_ready, 0) << "a wait on the monitor would spin";
  EXPECT_FALSE(MonitorAttached(node.M));

  platform::AdvanceClock(node.Clock, 1500);  // descriptors again: the monitor gets in
  node.Service();
  node.Service();
  EXPECT_TRUE(MonitorAttached(node.M));
}

TEST(MonitorService, ShellRunsAtTheMonitorAndTheScreenComesBackWhole) {
  MonitoredNode node;
  platform::WriteConsole(node.Console, "Before the shell");
  node.Open();
  const auto sysop = node.Attach();
  sysop->Receive();
  callerlink::Link no_caller;
  platform::Signals no_signals;
  platform::WriteConsole(node.Console, "GoneToTheShell");  // queued: goes before the request
  sysop->Send(FrameType::Keys, "q");                       // typed for the shell, not for the door
  sysop->Send(FrameType::ShellDone);                       // the sysop left the shell
  RunMonitorShell(node.M, node.Console, node.Clock, node.Facts, no_caller, no_signals);
  const std::vector<Frame> frames = sysop->Receive();
  size_t request = 0;
  while (request < frames.size() && frames[request].Type != FrameType::RunShell) ++request;
  ASSERT_LT(request, frames.size());
  EXPECT_EQ(FakeMonitor::Count({frames.begin(), frames.begin() + request}, FrameType::Cells), 1u)
      << "the screen as it was goes before the request";
  EXPECT_NE(sysop->Row(1).find("GoneToTheShell"), std::string::npos);
  EXPECT_EQ(FakeMonitor::Count({frames.begin() + request, frames.end()}, FrameType::Cells), 1u)
      << "the monitor's copy is sent again in full after its shell";
  EXPECT_EQ(sysop->Screen.Copy.Cells, node.Console.Model.Cells);
  EXPECT_TRUE(node.Console.Keys.Keys.empty());
  EXPECT_FALSE(node.M.Peer.ShellDone);

  // A monitor that goes away during its shell ends the wait.
  sysop->Send(FrameType::Attach);
  ::shutdown(sysop->Fd.Get(), SHUT_RDWR);
  const int64_t before = platform::MonotonicMs(node.Clock);
  RunMonitorShell(node.M, node.Console, node.Clock, node.Facts, no_caller, no_signals);
  EXPECT_FALSE(MonitorAttached(node.M));
  EXPECT_LE(platform::MonotonicMs(node.Clock) - before, 2000);
}

TEST(MonitorService, EndOfTheDoorIsAnnounced) {
  MonitoredNode node;
  node.Open();
  const auto sysop = node.Attach();
  platform::WriteConsole(node.Console, "Goodbye");  // the last screen, then the end
  CloseMonitor(node.M, node.Console, 3);
  bool eof = false;
  const std::vector<Frame> frames = sysop->Receive(&eof);
  ASSERT_GE(frames.size(), 2u);
  EXPECT_NE(sysop->Row(1).find("Goodbye"), std::string::npos) << "the last screen first";
  EXPECT_EQ(frames.back().Type, FrameType::Ended);
  EXPECT_EQ(frames.back().Payload, "The door on node 3 has ended.");
  EXPECT_TRUE(eof);
}

}  // namespace
}  // namespace monitor
