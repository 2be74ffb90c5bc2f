#include "platform/console/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

TEST(Cp437, GlyphsAndUtf8) {
  struct Case {
    uint8_t byte;
    char32_t cp;
    std::string utf8;
  };
  const Case kCases[] = {
      {'A', U'A', "A"},
      {0, U' ', " "},
      {1, 0x263A, "\xe2\x98\xba"},
      {7, 0x2022, "\xe2\x80\xa2"},
      {13, 0x266A, "\xe2\x99\xaa"},
      {24, 0x2191, "\xe2\x86\x91"},
      {27, 0x2190, "\xe2\x86\x90"},
      {127, 0x2302, "\xe2\x8c\x82"},
      {0x80, 0x00C7, "\xc3\x87"},
      {0x9E, 0x20A7, "\xe2\x82\xa7"},
      {0xB0, 0x2591, "\xe2\x96\x91"},
      {0xB3, 0x2502, "\xe2\x94\x82"},
      {0xC4, 0x2500, "\xe2\x94\x80"},
      {0xC9, 0x2554, "\xe2\x95\x94"},
      {0xDB, 0x2588, "\xe2\x96\x88"},
      {0xE1, 0x00DF, "\xc3\x9f"},
      {0xE6, 0x00B5, "\xc2\xb5"},
      {0xFE, 0x25A0, "\xe2\x96\xa0"},
      {0xFF, 0x00A0, "\xc2\xa0"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(int(c.byte));
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.cp);
    EXPECT_EQ(Utf8(Cp437ToUnicode(c.byte)), c.utf8);
  }
  // Every byte has its own glyph: a slip in the table shows as a duplicate.
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) seen.insert(Cp437ToUnicode(static_cast<uint8_t>(b)));
  EXPECT_EQ(seen.size(), 256u - 1);  // 0 and 32 are both a blank
  EXPECT_EQ(Utf8(0x1F600), "\xf0\x9f\x98\x80");
  EXPECT_EQ(Utf8(0xD800), "\xef\xbf\xbd");
}

// A terminal of its own, written for the test: it knows CUP, SGR, ED 2, DECTCEM and
// UTF-8, and records anything drawn outside its size.
struct TestTerminal {
  struct TermCell {
    char32_t Cp = U' ';
    int Fg = 37, Bg = 40;
    bool Blink = false;
  };
  int Rows, Cols;
  std::vector<TermCell> Cells;
  int Row = 1, Col = 1;
  bool CursorShown = true, AltScreen = false;
  int Fg = 37, Bg = 40;
  bool Blink = false;
  int Bells = 0, OutOfBounds = 0, Unknown = 0;

  TestTerminal(int rows, int cols) : Rows(rows), Cols(cols), Cells(rows * cols) {}

  void Feed(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
      unsigned char b = s[i];
      if (b == 0x1b && i + 1 < s.size() && s[i + 1] == '[') {
        size_t j = i + 2;
        while (j < s.size() && !(s[j] >= 0x40 && s[j] <= 0x7e)) ++j;
        if (j >= s.size()) return;
        Csi(s.substr(i + 2, j - i - 2), s[j]);
        i = j + 1;
      } else if (b == 7) {
        ++Bells;
        ++i;
      } else if (b < 0x20) {
        ++Unknown;
        ++i;
      } else {
        int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t cp = len == 1 ? b : b & (0x7F >> len);
        for (int k = 1; k < len; ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
        i += len;
        Put(cp);
      }
    }
  }
  void Put(char32_t cp) {
    if (Row > Rows || Col > Cols) {
      ++OutOfBounds;
      return;
    }
    Cells[(Row - 1) * Cols + Col - 1] = TermCell{cp, Fg, Bg, Blink};
    ++Col;
  }
  void Csi(const std::string& params, char final_byte) {
    std::vector<int> p;
    int v = 0;
    bool any = false;
    for (char c : params + ";") {
      if (c >= '0' && c <= '9') {
        v = v * 10 + (c - '0');
        any = true;
      } else if (c == ';') {
        p.push_back(any ? v : 0);
        v = 0;
        any = false;
      }
    }
    if (!params.empty() && params[0] == '?') {
      if (p[0] == 25) CursorShown = final_byte == 'h';
      if (p[0] == 1049) AltScreen = final_byte == 'h';
      return;
    }
    if (final_byte == 'H') {
      Row = p.size() > 0 && p[0] ? p[0] : 1;
      Col = p.size() > 1 && p[1] ? p[1] : 1;
      if (Row > Rows || Col > Cols) ++OutOfBounds;
    } else if (final_byte == 'J' && p[0] == 2) {
      for (auto& c : Cells) c = TermCell{U' ', Fg, Bg, Blink};
    } else if (final_byte == 'm') {
      for (int x : p) {
        if (x == 0) {
          Fg = 37, Bg = 40, Blink = false;
        } else if (x == 5) {
          Blink = true;
        } else if ((x >= 30 && x <= 37) || (x >= 90 && x <= 97)) {
          Fg = x;
        } else if (x >= 40 && x <= 47) {
          Bg = x;
        } else {
          ++Unknown;
        }
      }
    } else {
      ++Unknown;
    }
  }
  const TermCell& At(int row, int col) const { return Cells[(row - 1) * Cols + col - 1]; }
};

// What an SGR colour should be for a PC attribute, from the PC palette order.
void ExpectShows(const TestTerminal& t, const ScreenModel& m, int rows, int cols) {
  const int kAnsiOfPc[8] = {30, 34, 32, 36, 31, 35, 33, 37};
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= cols; ++c) {
      Cell cell = CellAt(m, r, c);
      const auto& shown = t.At(r, c);
      ASSERT_EQ(shown.Cp, Cp437ToUnicode(cell.Char)) << r << "," << c;
      ASSERT_EQ(shown.Fg, kAnsiOfPc[cell.Attr & 7] + ((cell.Attr & 8) ? 60 : 0)) << r << "," << c;
      ASSERT_EQ(shown.Bg, kAnsiOfPc[(cell.Attr >> 4) & 7] + 10) << r << "," << c;
      ASSERT_EQ(shown.Blink, (cell.Attr & 0x80) != 0) << r << "," << c;
    }
}

// A pseudo-terminal pair whose master side is drained by a thread, so that a full
// redraw never blocks on a full buffer.
struct Pty {
  int Master = -1, Slave = -1;
  std::mutex Lock;
  std::string Output;
  std::atomic<bool> Stop{false};
  std::thread Reader;

  Pty(int rows, int cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    if (openpty(&Master, &Slave, nullptr, nullptr, &ws) != 0) return;
    Reader = std::thread([this] {
      char buf[4096];
      while (!Stop) {
        pollfd p{Master, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) continue;
        ssize_t n = read(Master, buf, sizeof buf);
        if (n <= 0) continue;
        std::lock_guard<std::mutex> g(Lock);
        Output.append(buf, static_cast<size_t>(n));
      }
    });
  }
  ~Pty() {
    Stop = true;
    if (Reader.joinable()) Reader.join();
    if (Slave >= 0) close(Slave);
    if (Master >= 0) close(Master);
  }
  // Everything written so far (the writes are done: wait until the reader is idle).
  std::string Take() {
    std::string last;
    for (int quiet = 0; quiet < 5;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      std::lock_guard<std::mutex> g(Lock);
      quiet = Output.size() == last.size() ? quiet + 1 : 0;
      last = Output;
    }
    std::lock_guard<std::mutex> g(Lock);
    std::string out;
    out.swap(Output);
    return out;
  }
  void Type(const std::string& keys) {
    ASSERT_EQ(write(Master, keys.data(), keys.size()), ssize_t(keys.size()));
  }
};

bool IsRaw(int fd) {
  termios t{};
  tcgetattr(fd, &t);
  return !(t.c_lflag & (ICANON | ECHO | ISIG)) && !(t.c_iflag & ICRNL);
}

TEST(Console, AttachMirrorsTheModelAndDetachRestores) {
  Pty pty(30, 100);
  ASSERT_GE(pty.Slave, 0);
  termios before{};
  tcgetattr(pty.Slave, &before);
  ASSERT_FALSE(IsRaw(pty.Slave));

  Console con;
  FeedBytes(con.Model, "\x1b[1;33;44mWelcome\x1b[0m");
  ASSERT_TRUE(AttachConsole(con, pty.Slave, pty.Slave));
  EXPECT_TRUE(HasTerminal(con));
  EXPECT_TRUE(IsRaw(pty.Slave));
  TestTerminal term(30, 100);
  term.Feed(pty.Take());
  EXPECT_TRUE(term.AltScreen);
  ExpectShows(term, con.Model, 25, 80);

  // Colours, blink, glyphs of every range, status rows, then the cursor where the model is.
  std::string bytes = "\x1b[5;10H\x1b[1;5;31;47m\x01\x18\xc9\xcd\xbb\x7f\x1b[0m plain";
  bytes += "\x1b[24;1H\x1b[30;47m" + std::string(80, ' ') + "\x1b[0m\x1b[12;40H";
  WriteConsole(con, bytes);
  std::string update = pty.Take();
  term.Feed(update);
  ExpectShows(term, con.Model, 25, 80);
  EXPECT_EQ(term.Row, 12);
  EXPECT_EQ(term.Col, 40);
  EXPECT_TRUE(term.CursorShown);
  EXPECT_EQ(term.OutOfBounds, 0);
  EXPECT_EQ(term.Unknown, 0);
  EXPECT_EQ(update.find("\x1b[2J"), std::string::npos);  // changes only, no full redraw
  EXPECT_EQ(update.find("\x1b[?1049"), std::string::npos);
  EXPECT_EQ(update.find("Welcome"), std::string::npos);
  EXPECT_EQ(update.find('\n'), std::string::npos);  // never the terminal's own scrolling
  EXPECT_EQ(update.find("\x1b[r"), std::string::npos);

  // One changed cell is one small update; an unchanged write draws nothing at all.
  WriteConsole(con, "\x1b[3;3HZ");
  std::string small = pty.Take();
  term.Feed(small);
  ExpectShows(term, con.Model, 25, 80);
  EXPECT_LT(small.size(), 60u);
  PutCell(con.Model, 3, 3, Cell{'Z', 0x07});
  PlaceCursor(con.Model, 3, 4);
  RefreshConsole(con);
  EXPECT_EQ(pty.Take(), "");

  // A scroll moves every row: the mirror redraws them in place, by absolute positions.
  WriteConsole(con, "\x1b[23;1H\n\n");
  term.Feed(pty.Take());
  ExpectShows(term, con.Model, 25, 80);
  EXPECT_EQ(term.At(3, 10).Cp, U'\u263A');  // what row 5 held, two rows up
  EXPECT_EQ(term.At(24, 1).Bg, 47);         // the status row stays

  con.Model.CursorVisible = false;
  RefreshConsole(con);
  term.Feed(pty.Take());
  EXPECT_FALSE(term.CursorShown);

  RingLocalBell(con);
  term.Feed(pty.Take());
  EXPECT_EQ(term.Bells, 1);

  DetachConsole(con);
  term.Feed(pty.Take());
  EXPECT_FALSE(term.AltScreen);
  EXPECT_TRUE(term.CursorShown);
  termios after{};
  tcgetattr(pty.Slave, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_FALSE(HasTerminal(con));
  DetachConsole(con);  // again: nothing written, nothing changed
  EXPECT_EQ(pty.Take(), "");
  WriteConsole(con, "after");
  EXPECT_EQ(pty.Take(), "");
}

// A copy of the console far away, kept from its updates alone.
struct RemoteCopy {
  ScreenModel Copy;
  bool DisplayOff = false;
  int Bells = 0;
  void Apply(const RemoteUpdate& update) {
    PutRuns(Copy, update.Runs);
    if (update.CursorChanged) {
      PlaceCursor(Copy, update.Row, update.Col);
      Copy.CursorVisible = update.CursorVisible;
    }
    if (update.DisplayChanged) DisplayOff = update.DisplayOff;
    Bells += update.Bells;
  }
  void ExpectShows(const ScreenModel& m) const {
    EXPECT_EQ(Copy.Cells, m.Cells);
    EXPECT_EQ(Copy.Row, m.Row);
    EXPECT_EQ(Copy.Col, m.Col);
    EXPECT_EQ(Copy.CursorVisible, m.CursorVisible);
  }
};

TEST(Console, TheRemoteCopyIsSentTheCellsTheTerminalShows) {
  Pty pty(25, 80);
  ASSERT_GE(pty.Slave, 0);
  Console con;
  FeedBytes(con.Model, "\x1b[1;33;44mWelcome\x1b[0m");
  ASSERT_TRUE(AttachConsole(con, pty.Slave, pty.Slave));
  TestTerminal term(25, 80);
  term.Feed(pty.Take());
  ShowRemote(con);
  RemoteCopy remote;
  remote.Apply(TakeRemoteUpdate(con));
  remote.ExpectShows(con.Model);
  for (const char* bytes : {"\x1b[5;5H\x1b[1;5;31mHello\x01\xc9", "\x1b[23;1H\n\n", "\x1b[0;44m x",
                            "\x1b[24;1H\x1b[30;47mstatus", "\x1b[2J\x1b[12;40H"}) {
    SCOPED_TRACE(bytes);
    WriteConsole(con, bytes);
    const RemoteUpdate update = TakeRemoteUpdate(con);
    EXPECT_FALSE(update.Empty());
    remote.Apply(update);
    remote.ExpectShows(con.Model);
    term.Feed(pty.Take());
    ExpectShows(term, con.Model, 25, 80);
  }
  EXPECT_TRUE(TakeRemoteUpdate(con).Empty()) << "nothing changed since";
  con.Model.CursorVisible = false;
  RefreshConsole(con);
  RingLocalBell(con);
  remote.Apply(TakeRemoteUpdate(con));
  remote.ExpectShows(con.Model);
  EXPECT_EQ(remote.Bells, 1);

  // The display switch: off, both show a blank screen without a cursor while the model
  // goes on; on, both show the model again, all of it.
  SetDisplayOff(con, true);
  WriteConsole(con, "\x1b[3;1Hwritten while off");
  term.Feed(pty.Take());
  ExpectShows(term, ScreenModel{}, 25, 80);
  EXPECT_FALSE(term.CursorShown);
  remote.Apply(TakeRemoteUpdate(con));
  EXPECT_TRUE(remote.DisplayOff);
  EXPECT_EQ(remote.Copy.Cells, ScreenModel{}.Cells);
  EXPECT_FALSE(remote.Copy.CursorVisible);
  EXPECT_EQ(RowText(con.Model, 3).substr(0, 17), "written while off");
  con.Model.CursorVisible = true;
  SetDisplayOff(con, false);
  term.Feed(pty.Take());
  ExpectShows(term, con.Model, 25, 80);
  EXPECT_TRUE(term.CursorShown);
  EXPECT_EQ(term.Row, con.Model.Row);
  EXPECT_EQ(term.Col, con.Model.Col);
  const RemoteUpdate again = TakeRemoteUpdate(con);
  EXPECT_EQ(again.Runs.size(), 25u) << "every row again";
  remote.Apply(again);
  EXPECT_FALSE(remote.DisplayOff);
  remote.ExpectShows(con.Model);

  // Hidden, nothing is made for it; shown again, everything.
  HideRemote(con);
  WriteConsole(con, "\x1b[1;1Hwhile away");
  RingLocalBell(con);
  EXPECT_TRUE(TakeRemoteUpdate(con).Empty());
  ShowRemote(con);
  RemoteCopy fresh;
  fresh.Apply(TakeRemoteUpdate(con));
  fresh.ExpectShows(con.Model);
  EXPECT_EQ(fresh.Bells, 0);
  DetachConsole(con);
}

TEST(Console, SmallTerminalShowsTheTopLeft) {
  Pty pty(20, 40);
  ASSERT_GE(pty.Slave, 0);
  Console con;
  ASSERT_TRUE(AttachConsole(con, pty.Slave, pty.Slave));
  WriteConsole(con, "\x1b[2J");
  for (int r = 1; r <= 25; ++r)
    WriteConsole(con, "\x1b[" + std::to_string(r) + ";1H" + std::string(80, char('a' + r)));
  WriteConsole(con, "\x1b[25;80H");
  TestTerminal term(20, 40);
  term.Feed(pty.Take());
  EXPECT_EQ(term.OutOfBounds, 0);
  ExpectShows(term, con.Model, 20, 40);
  EXPECT_EQ(term.Row, 20);
  EXPECT_EQ(term.Col, 40);

  // The sysop widens the window: the next update draws everything for the new size.
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  ASSERT_EQ(ioctl(pty.Master, TIOCSWINSZ, &ws), 0);
  RefreshConsole(con);
  TestTerminal wide(25, 80);
  wide.Feed(pty.Take());
  ExpectShows(wide, con.Model, 25, 80);
  EXPECT_EQ(wide.Row, 25);
  EXPECT_EQ(wide.Col, 80);
  DetachConsole(con);
}

TEST(Console, ShellSuspendAndResume) {
  Pty pty(25, 80);
  ASSERT_GE(pty.Slave, 0);
  Console con;
  ASSERT_TRUE(AttachConsole(con, pty.Slave, pty.Slave));
  WriteConsole(con, "\x1b[1;36mbefore the shell");
  SuspendConsole(con);
  std::string leaving = pty.Take();
  EXPECT_FALSE(IsRaw(pty.Slave));
  EXPECT_NE(leaving.find("\x1b[?1049l"), std::string::npos);
  WriteConsole(con, "\x1b[2;1Hwhile away");  // the model goes on, the shell's screen is left alone
  RingLocalBell(con);
  pty.Type("ls\r");
  EXPECT_EQ(ReadLocalKey(con, 0), "");  // the shell's keys, not the door's
  std::string shell_screen = pty.Take();
  EXPECT_EQ(shell_screen.find('\x1b'), std::string::npos);
  EXPECT_EQ(shell_screen.find('\a'), std::string::npos);
  EXPECT_EQ(shell_screen.find("away"), std::string::npos);

  ResumeConsole(con);
  EXPECT_TRUE(IsRaw(pty.Slave));
  TestTerminal term(25, 80);
  term.Feed(pty.Take());
  EXPECT_TRUE(term.AltScreen);
  ExpectShows(term, con.Model, 25, 80);
  EXPECT_EQ(ReadLocalKey(con, 0), "");  // typing left over for the shell is dropped
  DetachConsole(con);
}

// A sysop terminal that stops reading: the door waits for it once, not past the signals'
// descriptor, then only tries each write until the terminal reads again. The writes
// never block, and the terminal's flags are its own again afterwards.
TEST(Console, ATerminalThatStopsReadingIsWaitedForOnce) {
  int master = -1, slave = -1;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
  const int flags_before = fcntl(slave, F_GETFL);
  int wake[2];
  ASSERT_EQ(pipe(wake), 0);
  ASSERT_EQ(write(wake[1], "s", 1), 1);  // a signal waits
  Console con;
  con.WakeFd = wake[0];
  ASSERT_TRUE(AttachConsole(con, slave, slave));
  EXPECT_NE(fcntl(slave, F_GETFL) & O_NONBLOCK, 0);
  // Whole screens of new cells until the terminal's buffer is full.
  auto screen_of = [](int i) {
    return "\x1b[H" + std::string(1920, static_cast<char>('a' + i % 26));
  };
  // (A wait past the signals' descriptor, or a write that blocked, would not end here.)
  for (int i = 0; i < 100 && !con.Stalled; ++i) WriteConsole(con, screen_of(i));
  EXPECT_TRUE(con.Stalled);
  for (int i = 0; i < 20; ++i) WriteConsole(con, screen_of(i));
  EXPECT_TRUE(con.Stalled);

  // It reads again: the next write goes through whole, and the whole screen with it.
  fcntl(master, F_SETFL, O_NONBLOCK);
  char buf[4096];
  while (read(master, buf, sizeof buf) > 0) {
  }
  WriteConsole(con, "\x1b[Hback");
  EXPECT_FALSE(con.Stalled);
  std::string drawn;
  for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;)
    drawn.append(buf, static_cast<size_t>(n));
  EXPECT_NE(drawn.find("back"), std::string::npos);
  EXPECT_GT(drawn.size(), 1900u) << "all is drawn again after the writes that failed";

  DetachConsole(con);
  EXPECT_EQ(fcntl(slave, F_GETFL), flags_before);
  for (int fd : {master, slave, wake[0], wake[1]}) close(fd);
}

TEST(Console, KeysFromTheTerminal) {
  Pty pty(25, 80);
  ASSERT_GE(pty.Slave, 0);
  Console con;
  ASSERT_TRUE(AttachConsole(con, pty.Slave, pty.Slave));
  pty.Take();
  EXPECT_EQ(ReadLocalKey(con, 0), "");
  pty.Type("a\x1b[A\x1bOP\x7f\r");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::vector<std::string> keys;
  for (std::string k = ReadLocalKey(con, 10); !k.empty(); k = ReadLocalKey(con, 10))
    keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"a", std::string("\0\x48", 2), std::string("\0\x3b", 2),
                                            "\b", "\r"}));
  pty.Type("\x1b");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(ReadLocalKey(con, 100), "");
  EXPECT_EQ(ReadLocalKey(con, 150), "\x1b");
  DetachConsole(con);
}

TEST(Console, HeadlessRunsTheModelOnly) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  Console con;
  EXPECT_FALSE(AttachConsole(con, pipe_fds[0], pipe_fds[1]));  // no terminal: stays headless
  EXPECT_FALSE(HasTerminal(con));
  WriteConsole(con, "\x1b[3;5Hhello\a");
  RingLocalBell(con);
  RefreshConsole(con);
  SuspendConsole(con);
  ResumeConsole(con);
  EXPECT_EQ(RowText(con.Model, 3).substr(4, 5), "hello");
  EXPECT_EQ(con.Model.Bells, 1);
  EXPECT_EQ(ReadLocalKey(con, 0), "");
  pollfd p{pipe_fds[0], POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0);  // nothing was written to the descriptors
  DetachConsole(con);
  close(pipe_fds[0]);
  close(pipe_fds[1]);
}

TEST(Console, RenderCellsUtf8OfARow) {
  ScreenModel m;
  FeedBytes(m, "\x1b[1;31;44mA\x1b[0m\xc4");
  std::string row = RenderCellsUtf8(m, 1);
  TestTerminal term(1, 80);
  term.Feed(row);
  ExpectShows(term, m, 1, 80);
  EXPECT_EQ(term.Col, 81);
}

}  // namespace
}  // namespace platform
