// The real monitor command on a terminal of its own, against stand-in doors of other
// users and hostile ones.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/relay.h"
#include "monitor/wire.h"
#include "platform/console/mirror.h"
#include "platform/descriptor.h"
#include "platform/environment.h"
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

// Builds a whole session for a fake door: facts for node 3, the frames under test, then the end.
// As the monitor prints the end's text, finding kEnded in its output shows that it got past
// everything in between.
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
  // The last row's socket mode 0666 lets the other user connect at all, so that the refusal comes
  // from the owner check and not from file permissions.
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
    // Other users need search permission on the top directory to reach the socket below it.
    ASSERT_EQ(::chmod(top.Path.c_str(), 0755), 0);
    const std::string dir = top / "node";
    ASSERT_EQ(::mkdir(dir.c_str(), c.directory_mode), 0);
    // The umask cuts the mode given to mkdir: under 022, 0777 would become 0755 and the open
    // directory would not be open. chmod sets it exactly.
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
      // Status 1 also follows a garbled stream, so the message is what tells a refusal apart.
      EXPECT_NE(run.Output.find("Refused: " + path), std::string::npos) << run.Output;
      EXPECT_EQ(run.Output.find(kEnded), std::string::npos) << run.Output;
      EXPECT_EQ(run.Output.find("\x1b[?1049h"), std::string::npos) << "nothing drawn";
    }
  }
}

// What of the output is not a sequence the monitor itself composes (alternate screen,
// cursor shown or hidden, cursor position, SGR colours, clear), nor printable UTF-8 text,
// line ends or the bell: every such piece, as it was found.
std::vector<std::string> ForeignBytes(std::string_view out) {
  std::vector<std::string> foreign;
  // Each round takes one escape sequence, control byte, ASCII character or UTF-8 character and
  // moves i on by at least one, so the scan ends on any input.
  for (size_t i = 0; i < out.size();) {
    const auto b = static_cast<uint8_t>(out[i]);
    if (b == 0x1b) {
      size_t j = i + 1;
      bool ours = j < out.size() && out[j] == '[';
      if (ours) {
        ++j;
        if (j < out.size() && out[j] == '?') ++j;
        while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';')) ++j;
        const std::string_view body = out.substr(i + 2, j - i - 2);
        // Output that stops inside a sequence gets NUL as its final byte, which matches none of
        // the accepted ones, so the cut sequence is reported as foreign.
        const char final_byte = j < out.size() ? out[j] : '\0';
        // H, m and J pass with any numeric parameters; h and l pass only for the cursor and the
        // alternate screen.
        ours = std::string_view("HmJ").find(final_byte) != std::string_view::npos ||
               ((final_byte == 'h' || final_byte == 'l') && (body == "?25" || body == "?1049"));
      }
      if (!ours)
        foreign.push_back(std::string(out.substr(i, std::min<size_t>(12, out.size() - i))));
      // After a foreign ESC only that byte is skipped, so whatever follows is still examined by
      // itself.
      i = ours ? j + 1 : i + 1;
    } else if (b < 0x20 || b == 0x7f) {
      if (b != '\r' && b != '\n' && b != '\a')
        foreign.push_back(std::string(1, static_cast<char>(b)));
      ++i;
    } else if (b < 0x80) {
      ++i;
    } else {
      // One UTF-8 character, and no C1 control among them.
      const size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
      // The shift leaves the payload bits of the lead byte. For the arrow E2 86 90, len is 3, the
      // mask is 0x0F and cp starts at 2; the loop then makes it 0x86 and 0x2190.
      char32_t cp = len == 0 ? 0 : b & (0x7F >> len);
      // The length is checked before the loop, which therefore cannot read past the end. A stray
      // byte from 0x80 to 0xBF has len 0 and is invalid.
      bool valid = len > 0 && i + len <= out.size();
      for (size_t k = 1; valid && k < len; ++k) {
        valid = (static_cast<uint8_t>(out[i + k]) & 0xC0) == 0x80;
        cp = (cp << 6) | (static_cast<uint8_t>(out[i + k]) & 0x3F);
      }
      // A C1 control can also arrive as well-formed UTF-8: C2 9B decodes to U+009B, a
      // one-character CSI, and counts as foreign.
      if (!valid || (cp >= 0x80 && cp <= 0x9F))
        foreign.push_back(std::string(out.substr(i, std::min<size_t>(4, out.size() - i))));
      // An invalid lead byte is passed over alone, so that a good character right behind it is not
      // lost.
      i += valid ? len : 1;
    }
  }
  return foreign;
}

TEST(MonitorCommand, NothingADoorSendsReachesTheTerminalAsBytes) {
  // Title change, clipboard write, the queries a terminal answers (DSR, DECRQSS, DA), a
  // raw CSI and C1 bytes: in cells, in texts and in frames the monitor does not know.
  const std::string hostile =
      "\x1b]0;pwned\a\x1b]52;c;cHduZWQ=\a\x1b[6n\x1bP$qm\x1b\\\x1b[c\x1b[2J\x9b"
      "6n\x9d"
      "0;x\x07";
  // The text holds seven ESC sequences and two C1 bytes. ESC [2J has the form of the monitor's own
  // clear and passes, which leaves eight.
  EXPECT_EQ(ForeignBytes(hostile).size(), 8u) << "the check itself sees every one of them";
  std::vector<platform::CellRun> runs;
  for (int row = 1; row <= 25; ++row) {
    platform::CellRun run{row, 1, {}};
    // Every row starts with the hostile text. The attributes run from 0x81 to 0x99, themselves C1
    // values, so an attribute written out raw would be caught as well.
    for (size_t i = 0; i < hostile.size() && i < 80; ++i)
      run.Cells.push_back({static_cast<uint8_t>(hostile[i]), static_cast<uint8_t>(0x80 + row)});
    runs.push_back(run);
  }
  struct Case {
    const char* what;
    std::vector<std::string> frames;
    int status;
    std::string shown;  // what the sysop reads of it, as glyphs
  };
  // ESC is shown as an arrow and BEL as a bullet. Only the beginning of the hostile text is
  // listed, up to the first query.
  const std::string kGlyphs = "\u2190]0;pwned\u2022\u2190]52;c;cHduZWQ=\u2022\u2190[6n";
  // Frames of unknown type are passed over and the session still ends with 0. A frame that is
  // malformed or one byte over kDoorFrameMax ends it with 1, although a proper Ended frame
  // follows.
  const Case kCases[] = {
      {"in cells, with the cursor and a bell",
       AttachAndEnd({EncodeFrame(FrameType::Cells, EncodeCells(runs)),
                     EncodeFrame(FrameType::Cursor, EncodeCursor({25, 80, true})),
                     EncodeFrame(FrameType::Bell, {})}),
       0, kGlyphs},
      {"in frames the monitor does not know",
       AttachAndEnd({EncodeFrame(FrameType{'S'}, hostile), EncodeFrame(FrameType{'Z'}, hostile),
                     EncodeFrame(FrameType{'\x1b'}, hostile)}),
       0, kEnded},
      {"in the end's text",
       {EncodeFrame(FrameType::Facts, "3\t" + hostile + "\t60"),
        EncodeFrame(FrameType::Ended, hostile)},
       0,
       kGlyphs},
      {"in a refusal", {EncodeFrame(FrameType::Refused, hostile)}, 1, kGlyphs},
      {"cells beyond the screen",
       AttachAndEnd({EncodeFrame(FrameType::Cells, std::string("\x1a\x01\x01\x1b[", 5))}), 1,
       "The monitor stream of node 3 is garbled."},
      {"a cursor beyond the screen",
       AttachAndEnd({EncodeFrame(FrameType::Cursor, std::string("\x01\xff\x01"))}), 1,
       "The monitor stream of node 3 is garbled."},
      {"a frame larger than any screen",
       AttachAndEnd({EncodeFrame(FrameType::Ended, std::string(kDoorFrameMax + 1, '\x1b'))}), 1,
       "The monitor stream of node 3 is garbled."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir / "node3.sock";
    // The door runs under the monitor's own uid, so the owner check lets it attach and the frames
    // are really read.
    FakeDoor door(path, ::geteuid(), c.frames);
    ASSERT_TRUE(door.Listening);
    const MonitorRun run = RunMonitorCommand({path});
    EXPECT_EQ(run.Status, c.status) << run.Output;
    EXPECT_NE(run.Output.find(c.shown), std::string::npos) << run.Output;
    EXPECT_EQ(ForeignBytes(run.Output), std::vector<std::string>{}) << run.Output;
    // A plain search backs up the scanner, whose rules could be too lenient. It would also match
    // 0x9B or 0x9D inside a UTF-8 character, so a case whose glyphs contain those bytes would fail
    // here.
    for (std::string_view never : {"\x1b]", "\x1b[6n", "\x1bP", "\x1b[c", "\x9b", "\x9d"})
      EXPECT_EQ(run.Output.find(never), std::string::npos) << testing::PrintToString(never);
  }
}

// A socket path named on the command line is shown in the monitor's messages as glyphs,
// like everything else: a file name cannot drive the sysop's terminal.
TEST(MonitorCommand, ASocketPathReachesTheTerminalAsGlyphs) {
  TempDir dir;
  const std::string name = "\x1b]0;pwned\a\x9b"
                           "6n.sock";
  struct Case {
    const char* what;
    std::string path;
    std::string said;
  };
  const Case kCases[] = {
      {"no door there", dir / name, "No door is listening at "},
      {"too long for a socket", dir / (std::string(120, 'x') + name), "Socket path too long: "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const MonitorRun run = RunMonitorCommand({c.path});
    EXPECT_EQ(run.Status, 1) << run.Output;
    EXPECT_NE(run.Output.find(c.said), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("\u2190]0;pwned\u2022\u00a26n.sock"), std::string::npos)
        << run.Output;
    EXPECT_EQ(ForeignBytes(run.Output), std::vector<std::string>{}) << run.Output;
  }
}

// The end of either stream while errno still holds what an earlier call left there
// (EAGAIN from a socket that had nothing after all, EINTR from a wait a signal cut
// short): a read that gives 0 sets no errno, and the relay ends on that pass instead of
// waking again and again on a stream that has ended.
TEST(MonitorRelay, EndsAtTheEndOfEitherStreamWhateverErrnoHeldBefore) {
  struct Case {
    const char* what;
    bool terminal_ends;  // else the door closes its socket
    RelayEnding how;
  };
  const Case kCases[] = {{"this terminal's input ends", true, RelayEnding::Detached},
                         {"the door closes its socket", false, RelayEnding::Lost}};
  for (const Case& c : kCases) {
    for (const int stale : {0, EAGAIN, EINTR}) {
      SCOPED_TRACE(std::string(c.what) + ", errno " + std::to_string(stale));
      int keys[2], door[2];
      ASSERT_EQ(::pipe(keys), 0);
      ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, door), 0);
      platform::OwnedFd keys_in(keys[0]), keys_out(keys[1]), relay_end(door[0]), door_end(door[1]);
      (c.terminal_ends ? keys_out : door_end).Reset();
      RelayTerminal t;
      t.In = keys_in.Get();
      t.Out = -1;  // no frame comes, so nothing is drawn
      FrameReader in;
      std::optional<RelayOutcome> end;
      int passes = 0;
      while (!end && passes < 3) {
        ++passes;
        errno = stale;
        end = RelayPass(relay_end.Get(), t, {}, in);
      }
      ASSERT_TRUE(end.has_value()) << "still relaying after " << passes << " passes";
      EXPECT_EQ(end->How, c.how);
      EXPECT_EQ(passes, 1);
    }
  }
}

// A door may ask for the shell only right after this monitor's sysop pressed F5: unasked,
// or again once the sysop has left the shell, it is told the shell is over and no shell
// runs.
TEST(MonitorRelay, RunsTheShellOnlyRightAfterItsOwnSysopPressedF5) {
  TempDir dir;
  const std::string marker = dir / "shell-ran";
  const std::string shell = dir / "shell";
  {
    std::FILE* f = std::fopen(shell.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "#!/bin/sh\necho ran >> '%s'\n", marker.c_str());
    std::fclose(f);
    ASSERT_EQ(::chmod(shell.c_str(), 0755), 0);
  }
  platform::Environment env;
  env.Values["SHELL"] = shell;
  struct Step {
    const char* what;
    std::string keys, later;  // sent by this sysop before the door asks, one send each
    int shells_run;           // how many shells have run after the door's request
  };
  const Step kSteps[] = {
      {"the door asks unasked", "", "", 0},
      {"the sysop typed other keys", "ab\r", "", 0},
      {"F5 (xterm)", "\x1b[15~", "", 1},
      {"asked again as the sysop leaves the shell", "", "", 1},
      {"F5 then a key in one send", "\x1b[15~x", "", 2},
      {"F5, then another key sent later", "\x1b[15~", "y", 2},
      {"F5 (Linux console)", "\x1b[[E", "", 3},
  };
  int keys[2], door[2];
  ASSERT_EQ(::pipe(keys), 0);
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, door), 0);
  platform::OwnedFd keys_in(keys[0]), keys_out(keys[1]), relay_end(door[0]), door_end(door[1]);
  RelayTerminal t;
  t.In = keys_in.Get();
  t.Out = -1;
  FrameReader in;
  auto shells_run = [&] {
    std::FILE* f = std::fopen(marker.c_str(), "r");
    if (!f) return 0;
    int lines = 0;
    for (int ch; (ch = std::fgetc(f)) != EOF;) lines += ch == '\n';
    std::fclose(f);
    return lines;
  };
  auto pass = [&] { ASSERT_FALSE(RelayPass(relay_end.Get(), t, env, in).has_value()); };
  for (const Step& s : kSteps) {
    SCOPED_TRACE(s.what);
    for (const std::string& sent : {s.keys, s.later}) {
      if (sent.empty()) continue;
      ASSERT_TRUE(platform::WriteAll(keys_out.Get(), sent));
      pass();
    }
    ASSERT_TRUE(platform::WriteAll(door_end.Get(), EncodeFrame(FrameType::RunShell, {})));
    pass();  // the request is read
    ASSERT_TRUE(platform::WriteAll(door_end.Get(), EncodeFrame(FrameType::Bell, {})));
    pass();  // and acted on; the bell ends the wait after it
    EXPECT_EQ(shells_run(), s.shells_run);
    // The door reads its answer (and the keys sent to it before it).
    FrameReader answers;
    for (char scrap[4096];;) {
      const ssize_t n = ::recv(door_end.Get(), scrap, sizeof scrap, MSG_DONTWAIT);
      if (n <= 0) break;
      FeedFrames(answers, std::string_view(scrap, static_cast<size_t>(n)));
    }
    int done = 0;
    while (auto frame = TakeFrame(answers)) done += frame->Type == FrameType::ShellDone;
    EXPECT_EQ(done, 1);
  }
}

TEST(MonitorCommand, ATerminalTallerThanTheScreenShowsTheDoorsWaitUnderIt) {
  const std::string prompt = "Enter 0 to Quit And Return To BBS :";
  const std::vector<std::string> frames = AttachAndEnd(
      {EncodeFrame(FrameType::Cells, EncodeCells({{2, 1, {{'E', 0x0F}}}})),
       EncodeFrame(FrameType::Waiting,
                   EncodeWaitState({.Row = 2, .Col = 37, .CallerRead = 14, .Line = prompt})),
       EncodeFrame(FrameType::Cells, EncodeCells({{3, 1, {{'x', 0x0F}}}}))});
  struct Case {
    const char* what;
    unsigned short rows;
    bool shown;
  };
  for (const Case& c : {Case{"26 rows", 26, true}, Case{"25 rows", 25, false}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir / "node3.sock";
    FakeDoor door(path, ::geteuid(), frames);
    ASSERT_TRUE(door.Listening);
    const MonitorRun run = RunMonitorCommand({path}, 0, {}, c.rows);
    EXPECT_EQ(run.Status, 0) << run.Output;
    const size_t waiting = run.Output.find(" Waiting for input at row 2, column 37: " + prompt);
    const size_t at_work = run.Output.find(" Not waiting for input", waiting);
    EXPECT_EQ(waiting != std::string::npos, c.shown) << run.Output;
    EXPECT_EQ(at_work != std::string::npos, c.shown) << "the cells after it: at work again";
    EXPECT_EQ(run.Output.find("\x1b[26;1H") != std::string::npos, c.shown);
    EXPECT_EQ(ForeignBytes(run.Output), std::vector<std::string>{}) << run.Output;
  }
}

}  // namespace
}  // namespace monitor
