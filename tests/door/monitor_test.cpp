/*
 * Tests the door's monitor socket end to end in a single thread. A MonitoredDoor supplies a
 * headless door on node 3, and a FakeMonitor connects to its Unix socket and exchanges frames with
 * it. Nothing runs in the background: a test sends bytes, calls ServiceMonitor to let the door act
 * on them, then collects the replies with Receive. An attach takes two such calls, one to accept
 * the connection and one to read the frame. The door's clock is moved by hand where time matters.
 * The MonitorFrames and MonitorNames tests need no door and check the framing and text helpers
 * directly.
 */
#include "door/monitor.h"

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
#include <string>
#include <vector>

#include "door/monitor_client.h"
#include "platform/console.h"
#include "platform/monitor_wire.h"
#include "platform/screen_model.h"
#include "tests/support/headless.h"

namespace {

using platform::Frame;
using platform::MonitorFrame;
using testing_support::TempDir;

// Returns a connected descriptor, or -1 after closing the unused one. The connection completes in
// the listener's queue, so it succeeds before the door has accepted it; that lets one thread play
// both ends.
int ConnectTo(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address starts zeroed and the copy stops one byte short, so the path stays terminated; a
  // longer path would be cut.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The sysop's end of the socket, driven by the test.
struct FakeMonitor {
  int Fd = -1;
  // Keeps bytes between calls of Receive. Its limit is given explicitly because screen frames from
  // the door may be larger than what a default reader takes.
  platform::FrameReader In{{}, platform::kDoorFrameMax, false};
  explicit FakeMonitor(const std::string& path) : Fd(ConnectTo(path)) {}
  // Closing the descriptor is also how a test hangs up: destroying the object is what the door
  // sees as a monitor that went away.
  ~FakeMonitor() {
    if (Fd >= 0) ::close(Fd);
  }
  // The assertion leaves just this function when it fails; the calling test goes on.
  void Send(MonitorFrame type, std::string_view payload = {}) {
    const std::string frame = platform::EncodeFrame(type, payload);
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it SIGPIPE
    // would end the whole test program.
    ASSERT_EQ(::send(Fd, frame.data(), frame.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(frame.size()));
  }
  // Every frame the door has sent so far; eof set when the door closed the connection.
  std::vector<Frame> Receive(bool* eof = nullptr) {
    char buffer[65536];
    for (;;) {
      // A blocking read would hang here, since the door that should answer runs on this same
      // thread.
      const ssize_t n = ::recv(Fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0) {
        platform::FeedFrames(In, std::string_view(buffer, static_cast<size_t>(n)));
        continue;
      }
      // A result of 0 means the door closed its end after everything sent was read. A result of
      // -1, normally just nothing more to read yet, leaves eof false.
      if (eof) *eof = n == 0;
      break;
    }
    std::vector<Frame> frames;
    while (auto frame = platform::TakeFrame(In)) frames.push_back(*frame);
    return frames;
  }
  // Screen text may be spread over several frames, so the payloads are joined before a test
  // searches them; a search frame by frame could miss text that crosses a boundary.
  std::string ScreenBytes(const std::vector<Frame>& frames) {
    std::string all;
    for (const Frame& f : frames)
      if (f.Type == MonitorFrame::Screen) all += f.Payload;
    return all;
  }
};

// The door's working directory (where KARVEL.ERR goes) for the length of a test.
struct InDirectory {
  // Initialised before the constructor body changes the directory, so it holds the place to go
  // back to.
  std::filesystem::path Before = std::filesystem::current_path();
  explicit InDirectory(const std::filesystem::path& dir) { std::filesystem::current_path(dir); }
  ~InDirectory() { std::filesystem::current_path(Before); }
};

// Member order matters: Here is destroyed before Dir, so the process has left the temporary
// directory by the time Dir goes.
struct MonitoredDoor {
  TempDir Dir;
  InDirectory Here{Dir.Path};
  DoorContext D = testing_support::HeadlessContext();
  MonitoredDoor() {
    D.Caller.LocalMode = 0;
    D.Caller.NodeNumber = 3;
    D.Caller.UserName = "Jane Caller";
    D.Caller.MinutesLeft = 60;
    // The call starts at the clock's present minute, so no time is used up yet and the facts still
    // show all 60 minutes.
    D.Startup.EntryMinute = platform::MinuteOfDay(D.Io.Clock);
    // The door puts its node number in place of %N, so node 3 gives node3.sock, the name Path
    // returns.
    D.Io.Env.Values["KARVEL_MONITOR"] = Dir / "node%N.sock";
  }
  // Runs while D and the directory still exist. Some tests have closed the monitor by then, so
  // CloseMonitor has to bear a second call.
  ~MonitoredDoor() { door::CloseMonitor(D); }
  std::string Path() const { return Dir / "node3.sock"; }
};

TEST(MonitorFrames, SurviveAnySplitAndRefuseOversizedLengths) {
  // Three shapes of payload: an escape sequence, an empty one, and 300 bytes of 0xff, whose length
  // does not fit in one byte and whose bytes are negative where char is signed.
  const std::string stream = platform::EncodeFrame(MonitorFrame::Keys, "\x1b[A") +
                             platform::EncodeFrame(MonitorFrame::ShellDone, "") +
                             platform::EncodeFrame(MonitorFrame::Screen, std::string(300, '\xff'));
  platform::FrameReader reader;
  std::vector<Frame> frames;
  for (char byte : stream) {  // one byte at a time: the worst split a socket can give
    platform::FeedFrames(reader, std::string_view(&byte, 1));
    while (auto frame = platform::TakeFrame(reader)) frames.push_back(*frame);
  }
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].Type, MonitorFrame::Keys);
  EXPECT_EQ(frames[0].Payload, "\x1b[A");
  EXPECT_EQ(frames[1].Payload, "");
  EXPECT_EQ(frames[2].Payload, std::string(300, '\xff'));

  platform::FrameReader small;  // the door's limit on what a monitor may send
  platform::FeedFrames(small, platform::EncodeFrame(MonitorFrame::Keys, std::string(5000, 'k')));
  EXPECT_FALSE(platform::TakeFrame(small));
  EXPECT_TRUE(small.Broken);
  // Once a length is refused there is no telling where the next frame begins, so even a
  // well-formed frame that follows must not be taken.
  platform::FeedFrames(small, platform::EncodeFrame(MonitorFrame::Keys, "x"));
  EXPECT_FALSE(platform::TakeFrame(small)) << "a broken stream stays broken";
}

TEST(MonitorFrames, TerminalSizeText) {
  struct Case {
    std::string_view text;
    int rows, cols;
  };
  // Rows and columns fall back separately, to 25 and 80, when missing, not a number or below 1.
  // "99999 7" has its rows cut to 500 and keeps its 7 columns, while a column count too long for
  // an int gives 80 and not the upper limit.
  constexpr Case kCases[] = {{"25 80", 25, 80},   {"50 132", 50, 132},
                             {"", 25, 80},        {"0 -4", 25, 80},
                             {"99999 7", 500, 7}, {"30", 30, 80},
                             {"x y", 25, 80},     {"40 99999999999999999999", 40, 80}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const platform::TerminalSize size = platform::ParseSize(c.text);
    EXPECT_EQ(size.Rows, c.rows);
    EXPECT_EQ(size.Cols, c.cols);
  }
}

TEST(MonitorNames, SocketPathsAndTheNodesTheyStandFor) {
  platform::Environment plain;
  // Both places marked %N must be filled in, so node 12 gives mon-12-12.sock.
  platform::Environment named{{{"KARVEL_MONITOR", "/run/bbs/mon-%N-%N.sock"}}};
  EXPECT_EQ(door::MonitorSocketPath(plain, 7), "melodarc-node7.sock");
  EXPECT_EQ(door::MonitorSocketPath(named, 12), "/run/bbs/mon-12-12.sock");
  // A short number is taken as a node and run through the socket pattern; other text is used as a
  // path unchanged. Eight digits are too many for a node, so that text comes back as it is.
  EXPECT_EQ(door::MonitorTargetPath("4", plain), "melodarc-node4.sock");
  EXPECT_EQ(door::MonitorTargetPath("./melodarc-node4.sock", plain), "./melodarc-node4.sock");
  EXPECT_EQ(door::MonitorTargetPath("99999999", plain), "99999999") << "no node number";

  // The pattern splits a path into a directory to search and a file name to match. A name without
  // a slash belongs to the current directory.
  const door::SocketPattern here = door::MonitorSocketPattern(plain);
  EXPECT_EQ(here.Directory, ".");
  struct Case {
    std::string_view name;
    std::optional<int> node;
  };
  // The whole name must match, with nothing but digits where %N stood: no digits, a sign, a
  // letter, seven digits or an extra character at the end all give no node.
  const Case kCases[] = {{"melodarc-node1.sock", 1},   {"melodarc-node12.sock", 12},
                         {"melodarc-node.sock", {}},   {"melodarc-nodex.sock", {}},
                         {"melodarc-node1.sockx", {}}, {"other-node1.sock", {}},
                         {"melodarc-node-1.sock", {}}, {"melodarc-node1234567.sock", {}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(door::NodeOfSocketName(c.name, here), c.node);
  }
  platform::Environment elsewhere{{{"KARVEL_MONITOR", "/run/bbs/n%N.s"}}};
  const door::SocketPattern there = door::MonitorSocketPattern(elsewhere);
  EXPECT_EQ(there.Directory, "/run/bbs");
  EXPECT_EQ(door::NodeOfSocketName("n5.s", there), 5);
  // Without %N the name carries no number. An exact match then gives 0, which is still distinct
  // from nullopt for a file that does not match.
  platform::Environment fixed{{{"KARVEL_MONITOR", "/run/bbs/door7.sock"}}};
  const door::SocketPattern one = door::MonitorSocketPattern(fixed);
  EXPECT_EQ(door::NodeOfSocketName("door7.sock", one), 0);
  EXPECT_EQ(door::NodeOfSocketName("door8.sock", one), std::nullopt);
}

// Equal user ids pass, and so does 0 on either side; 1001 against 1000 is refused.
TEST(MonitorNames, OnlyADoorOfThisUserOrRootDrivesTheTerminal) {
  EXPECT_TRUE(door::TrustedDoor(1000, 1000));
  EXPECT_TRUE(door::TrustedDoor(0, 1000));
  EXPECT_TRUE(door::TrustedDoor(1000, 0));
  EXPECT_FALSE(door::TrustedDoor(1001, 1000));
}

TEST(MonitorNames, FactsRoundTripAndNamesCannotControlTheTerminal) {
  // A tab separates the fields in the text form, so a tab inside the name has to become a space or
  // the fields would shift. Carriage return and line feed become spaces too. The escape character
  // survives the round trip and is replaced later, by ListingLine.
  const door::NodeFacts facts{2, "Evil\x1b[2J\tName\r\n", 45};
  const auto back = door::ParseFacts(door::FactsText(facts));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Node, 2);
  EXPECT_EQ(back->CallerName, "Evil\x1b[2J Name  ");
  EXPECT_EQ(back->MinutesLeft, 45);
  // In turn: no fields, a field missing, a node that is not a number, empty minutes, and minutes
  // with a letter after them. Each must be refused whole, not read in part.
  for (std::string_view bad : {"", "1\tx", "a\tname\t3", "1\tname\t", "1\tname\t9x"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(door::ParseFacts(bad));
  }
  const std::string line = door::ListingLine(*back);
  EXPECT_EQ(line.find('\x1b'), std::string::npos);
  EXPECT_NE(line.find("Evil\u2190[2J"), std::string::npos) << line;  // ESC as the PC's arrow
  EXPECT_NE(line.find("45 minutes left"), std::string::npos);
}

TEST(MonitorNames, DetachKeyEndsWhatIsSent) {
  EXPECT_EQ(door::SplitAtDetach("abc").Keys, "abc");
  EXPECT_FALSE(door::SplitAtDetach("abc").Detach);
  // The byte 0x1d ends the input: "ab" before it is still sent, "cd" after it is dropped. The
  // literal is in two pieces because c and d are hex digits and would be read as part of the
  // escape.
  const door::TypedKeys typed = door::SplitAtDetach("ab\x1d"
                                                    "cd");
  EXPECT_EQ(typed.Keys, "ab");
  EXPECT_TRUE(typed.Detach);
  // The word counts in first place and in any mix of case shown here; as a second argument it is
  // ordinary text.
  EXPECT_TRUE(door::IsMonitorCommand({"Monitor", "1"}));
  EXPECT_FALSE(door::IsMonitorCommand({"node1.cfg", "monitor"}));
}

TEST(MonitorSocket, PrivateAndRemovedAtTheEnd) {
  MonitoredDoor door_run;
  DoorContext& d = door_run.D;
  door::OpenMonitor(d);
  ASSERT_GE(door::MonitorPollFd(d), 0) << d.Monitor.Note;
  // lstat looks at the name itself and does not follow a link, so a link to a socket would fail
  // the type check.
  struct stat st {};
  ASSERT_EQ(::lstat(door_run.Path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  // On Linux connecting needs write permission on the socket file, so mode 0600 keeps other
  // ordinary users from attaching.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  door::CloseMonitor(d);
  EXPECT_NE(::lstat(door_run.Path().c_str(), &st), 0);
  EXPECT_EQ(door::MonitorPollFd(d), -1);
}

TEST(MonitorSocket, LocalCallListensOnNothing) {
  MonitoredDoor door_run;
  door_run.D.Caller.LocalMode = 1;
  door::OpenMonitor(door_run.D);
  EXPECT_EQ(door::MonitorPollFd(door_run.D), -1);
  struct stat st {};
  EXPECT_NE(::lstat(door_run.Path().c_str(), &st), 0);
}

TEST(MonitorSocket, DeadDoorsFileReplacedLiveDoorsAndOtherFilesLeftAlone) {
  MonitoredDoor dead_run;
  {
    // A door killed with SIGKILL: its socket file stays, nobody listens.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, dead_run.Path().c_str(), sizeof address.sun_path - 1);
    // bind creates the file and closing the descriptor does not remove it. The path is therefore
    // taken, but a connection to it is refused, unlike that of a running door.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }
  door::OpenMonitor(dead_run.D);
  EXPECT_GE(door::MonitorPollFd(dead_run.D), 0) << dead_run.D.Monitor.Note;

  // A second door on the same node while the first still runs: no monitor, call goes on.
  DoorContext second = testing_support::HeadlessContext();
  // The same caller record and environment give the same node number and pattern, so both doors
  // arrive at node3.sock.
  second.Caller = dead_run.D.Caller;
  second.Io.Env = dead_run.D.Io.Env;
  door::OpenMonitor(second);
  EXPECT_EQ(door::MonitorPollFd(second), -1);
  EXPECT_NE(second.Monitor.Note.find("in use"), std::string::npos) << second.Monitor.Note;
  // This door did not get the socket, so closing it must leave the path alone; the connection made
  // below proves the first door still answers there.
  door::CloseMonitor(second);
  // The name is relative, so the log has to be read before file_run below moves the process to
  // another directory.
  std::ifstream log("KARVEL.ERR");
  std::string logged;
  std::getline(log, logged);
  EXPECT_EQ(logged.rfind("Karvelin: no monitor on node 3: ", 0), 0u) << logged;
  FakeMonitor still(dead_run.Path());
  EXPECT_GE(still.Fd, 0) << "the second door must not remove the first one's socket";

  MonitoredDoor file_run;
  std::ofstream(file_run.Path()) << "not a socket";
  door::OpenMonitor(file_run.D);
  EXPECT_EQ(door::MonitorPollFd(file_run.D), -1);
  std::ifstream kept(file_run.Path());
  std::string text;
  std::getline(kept, text);
  EXPECT_EQ(text, "not a socket");
}

TEST(MonitorService, AttachShowsTheWholeConsoleAndKeysBecomeLocalKeys) {
  MonitoredDoor door_run;
  DoorContext& d = door_run.D;
  platform::WriteConsole(d.Io.Console, "Hello caller");
  // Attribute 0x70 is black on light grey, expected below as colours 30 and 47 after a move to row
  // 25, column 1. It shows that the status bar is sent along with the caller's text.
  platform::PutCell(d.Io.Console.Model, 25, 1, platform::Cell{'S', 0x70});  // status bar row
  door::OpenMonitor(d);
  FakeMonitor sysop(door_run.Path());
  sysop.Send(MonitorFrame::Attach, "25 80");
  door::ServiceMonitor(d);  // accepts
  door::ServiceMonitor(d);  // reads the attach
  std::vector<Frame> frames = sysop.Receive();
  ASSERT_GE(frames.size(), 2u);
  EXPECT_EQ(frames[0].Type, MonitorFrame::Facts);
  EXPECT_EQ(door::ParseFacts(frames[0].Payload), (door::NodeFacts{3, "Jane Caller", 60}));
  const std::string shown = sysop.ScreenBytes(frames);
  EXPECT_NE(shown.find("Hello caller"), std::string::npos);
  EXPECT_NE(shown.find("\x1b[25;1H\x1b[0;30;47mS"), std::string::npos);

  // Only what changed goes out afterwards.
  platform::WriteConsole(d.Io.Console, "!");
  // There is no ServiceMonitor call in between: writing to the console sends the change itself.
  // The earlier Receive took the full picture, so finding "Hello" again would mean unchanged cells
  // were repeated.
  const std::string update = sysop.ScreenBytes(sysop.Receive());
  EXPECT_NE(update.find("!"), std::string::npos);
  EXPECT_EQ(update.find("Hello"), std::string::npos);

  sysop.Send(MonitorFrame::Keys, "\x1b[A"
                                 "x");
  door::ServiceMonitor(d);
  // The three bytes of the up arrow become one local key of two bytes, a zero and H. The expected
  // string needs its length given, since a plain literal would end at the zero.
  EXPECT_EQ(platform::TakeKey(d.Io.Console.Keys), std::string("\0H", 2));
  EXPECT_EQ(platform::TakeKey(d.Io.Console.Keys), "x");
}

TEST(MonitorService, OneMonitorAtATimeQueriesAnswered) {
  MonitoredDoor door_run;
  DoorContext& d = door_run.D;
  door::OpenMonitor(d);
  FakeMonitor first(door_run.Path());
  first.Send(MonitorFrame::Attach, "25 80");
  door::ServiceMonitor(d);
  door::ServiceMonitor(d);
  ASSERT_TRUE(platform::MonitorAttached(d.Io.Console));

  FakeMonitor second(door_run.Path());
  second.Send(MonitorFrame::Attach, "25 80");
  FakeMonitor query(door_run.Path());
  // A query asks for the facts without attaching, so it is answered even while the monitor's place
  // is taken, and then closed.
  query.Send(MonitorFrame::Query);
  door::ServiceMonitor(d);
  door::ServiceMonitor(d);
  bool eof = false;
  std::vector<Frame> refused = second.Receive(&eof);
  // Exactly one frame: a refused monitor must not see any of the screen first.
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].Type, MonitorFrame::Refused);
  EXPECT_EQ(refused[0].Payload, "Node 3 already has a monitor attached.");
  EXPECT_TRUE(eof);
  std::vector<Frame> answer = query.Receive(&eof);
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_EQ(answer[0].Type, MonitorFrame::Facts);
  EXPECT_TRUE(eof);
  EXPECT_TRUE(platform::MonitorAttached(d.Io.Console)) << "the first monitor stays";
}

TEST(MonitorService, GoneStuckOrGarbledMonitorsAreDropped) {
  struct Case {
    const char* what;
    int action;  // 0 hang up, 1 stop reading, 2 oversized frame
  };
  for (const Case c : {Case{"hung up", 0}, Case{"stopped reading", 1}, Case{"garbled", 2}}) {
    SCOPED_TRACE(c.what);
    MonitoredDoor door_run;
    DoorContext& d = door_run.D;
    door::OpenMonitor(d);
    // Held by pointer so that the first case can hang up in the middle of the test.
    auto sysop = std::make_unique<FakeMonitor>(door_run.Path());
    sysop->Send(MonitorFrame::Attach, "25 80");
    door::ServiceMonitor(d);
    door::ServiceMonitor(d);
    ASSERT_TRUE(platform::MonitorAttached(d.Io.Console));
    if (c.action == 0) sysop.reset();
    if (c.action == 2)
      sysop->Send(MonitorFrame::Keys, std::string(platform::kMonitorFrameMax + 1, 'k'));
    // The caller's screen keeps changing; with a monitor that reads nothing the outbox
    // fills and then stays full.
    for (int i = 0; i < 400 && platform::MonitorAttached(d.Io.Console); ++i) {
      platform::WriteConsole(d.Io.Console, i % 2 ? "\x1b[2J\x1b[1;31m" : "\x1b[0;44m");
      platform::WriteConsole(d.Io.Console, std::string(1500, static_cast<char>('A' + i % 26)));
      platform::AdvanceClock(d.Io.Clock, 100);
      door::ServiceMonitor(d);
    }
    EXPECT_FALSE(platform::MonitorAttached(d.Io.Console));
    platform::WriteConsole(d.Io.Console, "the call goes on");  // nothing waits or fails
    // Room for the next monitor.
    FakeMonitor next(door_run.Path());
    next.Send(MonitorFrame::Attach, "25 80");
    door::ServiceMonitor(d);
    door::ServiceMonitor(d);
    EXPECT_TRUE(platform::MonitorAttached(d.Io.Console));
  }
}

TEST(MonitorService, OutOfDescriptorsTheListeningSocketDoesNotKeepWaking) {
  MonitoredDoor door_run;
  DoorContext& d = door_run.D;
  door::OpenMonitor(d);
  // Connects before the limit is lowered, because this end needs a descriptor too. The connection
  // then waits in the queue.
  FakeMonitor sysop(door_run.Path());
  sysop.Send(MonitorFrame::Attach, "25 80");
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  // dup returns the lowest unused number. With 9 as that number, a limit of 9 permits descriptors
  // 0 to 8, all in use, so accept has none to give.
  const int lowest_free = ::dup(0);
  ::close(lowest_free);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(lowest_free);  // the accepted socket would not fit
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  door::ServiceMonitor(d);
  // The waiting connection would keep a listening socket readable. The door must offer something
  // quiet for now; poll also skips a negative descriptor and reports 0 for it.
  pollfd p{door::MonitorPollFd(d), POLLIN, 0};
  const int still_ready = ::poll(&p, 1, 0);
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(still_ready, 0) << "a wait on the monitor would spin";
  EXPECT_FALSE(platform::MonitorAttached(d.Io.Console));

  // The same connection is still queued, so the monitor gets in without connecting again once the
  // door tries anew.
  platform::AdvanceClock(d.Io.Clock, 1500);  // descriptors again: the monitor gets in
  door::ServiceMonitor(d);
  door::ServiceMonitor(d);
  EXPECT_TRUE(platform::MonitorAttached(d.Io.Console));
}

TEST(MonitorService, ShellRunsAtTheMonitorAndTheScreenComesBackWhole) {
  MonitoredDoor door_run;
  DoorContext& d = door_run.D;
  platform::WriteConsole(d.Io.Console, "Before the shell");
  door::OpenMonitor(d);
  FakeMonitor sysop(door_run.Path());
  sysop.Send(MonitorFrame::Attach, "25 80");
  door::ServiceMonitor(d);
  door::ServiceMonitor(d);
  // Clears away the frames of the attach, so that the first one read after the shell is RunShell.
  sysop.Receive();
  sysop.Send(MonitorFrame::Keys, "q");  // typed for the shell, not for the door
  // Both frames must be waiting before the call below, which does not return until the shell is
  // over; no other thread could send them then.
  sysop.Send(MonitorFrame::ShellDone);  // the sysop left the shell
  door::RunMonitorShell(d);
  const std::vector<Frame> frames = sysop.Receive();
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames[0].Type, MonitorFrame::RunShell);
  EXPECT_NE(sysop.ScreenBytes(frames).find("Before the shell"), std::string::npos)
      << "the monitor's terminal is drawn again in full after its shell";
  EXPECT_TRUE(d.Io.Console.Keys.Keys.empty());
  // A flag left set would end the next shell as soon as it began.
  EXPECT_FALSE(d.Monitor.ShellDone);

  // A monitor that goes away during its shell ends the wait.
  sysop.Send(MonitorFrame::Attach, "25 80");
  ::shutdown(sysop.Fd, SHUT_RDWR);
  const int64_t before = platform::MonotonicMs(d.Io.Clock);
  // No ShellDone comes this time, so the lost connection has to end the wait, within two seconds
  // of the door's clock.
  door::RunMonitorShell(d);
  EXPECT_FALSE(platform::MonitorAttached(d.Io.Console));
  EXPECT_LE(platform::MonotonicMs(d.Io.Clock) - before, 2000);
}

TEST(MonitorService, EndOfTheDoorIsAnnounced) {
  MonitoredDoor door_run;
  DoorContext& d = door_run.D;
  door::OpenMonitor(d);
  FakeMonitor sysop(door_run.Path());
  sysop.Send(MonitorFrame::Attach, "25 80");
  door::ServiceMonitor(d);
  door::ServiceMonitor(d);
  door::CloseMonitor(d);
  bool eof = false;
  // What was sent before the close can still be read afterwards, so the farewell arrives first and
  // the end of the connection after it.
  const std::vector<Frame> frames = sysop.Receive(&eof);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.back().Type, MonitorFrame::Ended);
  EXPECT_EQ(frames.back().Payload, "The door on node 3 has ended.");
  EXPECT_TRUE(eof);
}

}  // namespace
