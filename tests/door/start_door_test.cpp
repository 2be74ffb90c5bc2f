/*
 * Takes the start of a door step by step, from the command line to an open connection with the
 * caller. The text steps are checked first against tables: arguments joined into one text, markers
 * read out of it, environment names replaced in a configuration line. Then the configuration
 * reader and finally the whole of StartDoor run on real files in a temporary directory, and the
 * tests look at what was left in the DoorContext. A start that cannot go on arrives as an
 * exception, TrappedError or ProgramEnd, so those tests catch it instead of reading a result.
 */
#include "door/start_door.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "context/error_lines.h"
#include "door/drop_file.h"
#include "door/node_monitor.h"
#include "door/run_program.h"
#include "platform/console/screen_model.h"
#include "platform/descriptor.h"
#include "platform/exits.h"
#include "platform/files/files.h"
#include "platform/numbers.h"
#include "tests/support/headless.h"

namespace {

using door::CommandMarkers;
using testing_support::HeadlessContext;
using testing_support::TempDir;

// Blanks in front of the first argument are dropped, but an empty last argument still gets its
// joining blank, which is how "editor" and "" become "EDITOR ". Digits, signs and bytes above 127
// pass unchanged.
TEST(MakeCommandText, JoinsWithSingleBlanksUpperCasesLettersOnly) {
  struct Case {
    std::vector<std::string> args;
    std::string want;
  };
  const Case kCases[] = {
      {{}, ""},
      {{"cfg.txt"}, "CFG.TXT"},
      {{"  /srv/doors/node1.cfg", "/fd", "*100.5"}, "/SRV/DOORS/NODE1.CFG /FD *100.5"},
      {{"editor"}, "EDITOR"},
      {{"editor", ""}, "EDITOR "},                                  // trailing blanks stay
      {{"c:\\doors\\cfg.txt", "\xe4"}, "C:\\DOORS\\CFG.TXT \xe4"},  // only a-z change
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(door::MakeCommandText(c.args), c.want);
  }
}

// The path ends at the first blank, and "/" inside it is not a marker. LOCAL is the exception: it
// also counts when it is the whole path, and as the beginning of a longer word, as LOCALBBS shows.
// In "/5/FD" the two characters are "5/", which read as 5; in "/FD /5" they are "FD", which read
// as 0.
TEST(ReadCommandMarkers, MarkersOnlyAfterTheConfigurationPath) {
  // No case text contains a 7, so an interrupt number of 7 can only have come from this variable.
  platform::Environment env{{{"IRQ", "7"}}};
  struct Case {
    std::string text;
    std::string path;
    // The three numbers at the end of each row, in this order.
    int16_t local, fossil, irq;
  };
  const Case kCases[] = {
      {"C:\\DOORS\\CFG.TXT /FD", "C:\\DOORS\\CFG.TXT", 0, 1, 0},
      // Linux paths: slashes, /usr/local and /srv/fdoors are no markers.
      {"/USR/LOCAL/DOORS/CFG.TXT", "/USR/LOCAL/DOORS/CFG.TXT", 0, 0, 0},
      {"/SRV/FDOORS/CFG.TXT *100", "/SRV/FDOORS/CFG.TXT", 0, 0, 0},
      {"/SRV/FD/CFG.TXT", "/SRV/FD/CFG.TXT", 0, 0, 0},
      {"/USR/LOCAL/CFG.TXT LOCAL", "/USR/LOCAL/CFG.TXT", 1, 0, 0},
      {"LOCAL", "LOCAL", 1, 0, 0},
      {"LOCAL *50", "LOCAL", 1, 0, 0},
      {"CFG.TXT LOCALBBS", "CFG.TXT", 1, 0, 0},
      // The interrupt number: the two characters after the first "/".
      {"CFG.TXT /05", "CFG.TXT", 0, 0, 5},
      {"CFG.TXT /5 ", "CFG.TXT", 0, 0, 5},
      {"CFG.TXT /5/FD", "CFG.TXT", 0, 1, 5},
      {"CFG.TXT /FD /5", "CFG.TXT", 0, 1, 0},
      {"CFG.TXT /5 /FD", "CFG.TXT", 0, 1, 5},
      {"CFG.TXT /", "CFG.TXT", 0, 0, 0},
      {"CFG.TXT %IRQ% /FD", "CFG.TXT", 0, 1, 7},
      {"CFG.TXT %IRQ%", "CFG.TXT", 0, 0, 0},  // neither "/" nor "*": not looked at
      {"CFG.TXT %IRQ% *10", "CFG.TXT", 0, 0, 7},
      // "*" without "/": the first two characters after the path.
      {"CFG.TXT 12 *100", "CFG.TXT", 0, 0, 12},
      {"CFG.TXT *100", "CFG.TXT", 0, 0, 0},
      {"", "", 0, 0, 0},
  };
  for (const Case& c : kCases) {
    // Several rows share one path, so the full text is what identifies a failing row.
    SCOPED_TRACE(c.text);
    const CommandMarkers m = door::ReadCommandMarkers(c.text, env);
    EXPECT_EQ(m.ConfigPath, c.path);
    EXPECT_EQ(m.Local, c.local);
    EXPECT_EQ(m.FossilMode, c.fossil);
    EXPECT_EQ(m.IrqNumber, c.irq);
  }
}

// Only the first occurrence of a token is replaced, so a second %PCBDIR% stays in the line as
// text. Token names match in either letter case, and one without its closing "%" is left alone.
TEST(SubstituteEnvironment, FirstOccurrenceOfEachTokenInOrder) {
  // PCBNODE is left unset on purpose: its row shows that an unset variable is replaced by nothing
  // rather than kept as a token.
  const platform::Environment env{
      {{"PCBDRIVE", "/srv/bbs"}, {"PCBDIR", "/Node1/"}, {"WCNODEID", "3"}}};
  struct Case {
    std::string line, want;
  };
  const Case kCases[] = {
      {"%PCBDRIVE%%PCBDIR%PCBOARD.SYS", "/srv/bbs/Node1/PCBOARD.SYS"},
      {"%PCBDIR%%PCBDIR%DOOR.SYS", "/Node1/%PCBDIR%DOOR.SYS"},
      {"%PCBNODE%", ""},
      {"/BBS/NODE%WCNODEID%/DOOR.SYS", "/BBS/NODE3/DOOR.SYS"},
      {"C:\\BBS\\DOOR.SYS", "C:\\BBS\\DOOR.SYS"},
      {"%PCBDRIVE", "%PCBDRIVE"},
      {"%pcbdrive%%PcbDir%door.sys", "/srv/bbs/Node1/door.sys"},  // the line as configured
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(door::SubstituteEnvironment(c.line, env), c.want);
  }
}

// A node directory in mixed case, its configuration file named on the command line as
// it is on disk, and its line 1 naming the drop file in several ways. The door keeps both
// paths in capitals, yet reads a directory only for a part no spelling finds, and never
// on the way out.
TEST(ReadConfiguration, FindsTheFilesAsSpelledAndReadsNoDirectoryOnTheWayOut) {
  struct Case {
    std::string line_one;
    // Directory reads expected by the time the drop file has been read. The same number is checked
    // again after writing, so the write may add none.
    int32_t listed;
  };
  TempDir dir;
  const std::string node = dir / "Node1";
  const std::vector<Case> kCases = {
      {node + "/door.sys", 0},
      {"%pcbdir%door.sys", 0},
      // Its directories as the command line spells them; only the name needs a read.
      {platform::UpperCase(node + "/door.sys"), 1},
  };
  std::filesystem::create_directories(node);
  std::string door_sys = "COM1:\r\n19200\r\n";
  for (int n = 3; n <= 52; ++n)
    door_sys += (n == 10 ? std::string("JANE CALLER") : std::to_string(n)) + "\r\n";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line_one);
    // Written anew for each case, because WriteDropFile at the end of the previous round changed
    // it.
    std::ofstream(node + "/door.sys", std::ios::binary) << door_sys;
    std::ofstream(node + "/Melodarc.Cfg", std::ios::binary)
        << c.line_one << "\r\nTest BBS\r\nJane\r\nDoe\r\n\r\n";
    // A new context for each case, so that directory reads counted in one round do not show up in
    // the next.
    DoorContext d = HeadlessContext();
    // The value ends in "/" because the token is replaced as plain text: "%pcbdir%door.sys" must
    // come out as the node directory, a slash and the name.
    d.Io.Env.Values["PCBDIR"] = node + "/";
    // Both forms are needed. The path from ReadCommandMarkers is cut out of the capitals in
    // CommandText, while Arguments still has the spelling on disk, which lets the file be found
    // without reading a directory.
    d.Startup.Arguments = {node + "/Melodarc.Cfg", "/FD"};
    d.Startup.CommandText = door::MakeCommandText(d.Startup.Arguments);
    const CommandMarkers m = door::ReadCommandMarkers(d.Startup.CommandText, d.Io.Env);
    door::ReadConfiguration(d, m.ConfigPath);
    door::ReadDropFile(d);
    EXPECT_EQ(d.Caller.UserName, "JANE CALLER");
    EXPECT_EQ(d.Io.Paths.DirectoriesListed, c.listed);
    // Changes a value between reading and writing; otherwise the file written back could equal the
    // one read, and the last check could not tell a write from none.
    d.Caller.MinutesRemaining = 7;
    door::WriteDropFile(d);
    EXPECT_EQ(d.Io.Paths.DirectoriesListed, c.listed);
    std::ifstream back(node + "/door.sys", std::ios::binary);
    // The empty braces stand for the end-of-stream iterator, so this takes in the whole file, CR
    // LF included.
    const std::string written((std::istreambuf_iterator<char>(back)), {});
    EXPECT_NE(written.find("JANE CALLER\r\n"), std::string::npos);
    EXPECT_NE(written, door_sys);  // written back, with the minutes left
  }
}

TEST(ReadConfiguration, TheSysopsMessagesNameLineOneAsWrittenWithoutAByteOrderMark) {
  struct Case {
    std::string line_one;
    std::string as_written;
    std::string drop_file_path;  // what the door opens it by
  };
  const Case kCases[] = {
      {"/Sbbs/Node1/Exitinfo.bbs", "/Sbbs/Node1/Exitinfo.bbs", "/SBBS/NODE1/EXITINFO.BBS"},
      {"\xEF\xBB\xBF  /sbbs/node1/exitinfo.bbs ", "/sbbs/node1/exitinfo.bbs",
       "/SBBS/NODE1/EXITINFO.BBS"},
      // The variable's value keeps its letter case in both.
      {"%PCBDIR%exitinfo.bbs", "/Sbbs/Node1/exitinfo.bbs", "/Sbbs/Node1/EXITINFO.BBS"},
  };
  TempDir dir;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line_one);
    std::ofstream(dir / "node1.cfg", std::ios::binary)
        << c.line_one << "\r\nTest BBS\r\nJane\r\nDoe\r\n\r\n";
    DoorContext d = HeadlessContext();
    d.Io.Env.Values["PCBDIR"] = "/Sbbs/Node1/";
    d.Startup.Arguments = {dir / "node1.cfg", "/FD"};
    d.Startup.CommandText = door::MakeCommandText(d.Startup.Arguments);
    door::ReadConfiguration(d,
                            door::ReadCommandMarkers(d.Startup.CommandText, d.Io.Env).ConfigPath);
    EXPECT_EQ(d.Caller.DropFilePath, c.drop_file_path);
    EXPECT_EQ(door::DropFileAsWritten(d), c.as_written);
    const std::string advice = door::UnknownDropFileAdvice(d);
    // Searching backwards from position 0 can only match at the very start, so this checks how the
    // message begins.
    EXPECT_EQ(advice.rfind("the drop file " + c.as_written + " on line 1 of ", 0), 0u) << advice;
  }
}

// A device named in KARVEL_CONSOLE wins even in a local call. Without a name a local call gets its
// own terminal and a remote one runs headless; an empty value counts as no name.
TEST(ChooseConsole, OnlyTheNamedTerminalOutsideALocalCall) {
  using door::ConsoleSource;
  struct Case {
    int16_t local;
    platform::Environment env;
    ConsoleSource want;
    std::string path;
  };
  const Case kCases[] = {
      {1, {}, ConsoleSource::OwnTerminal, ""},
      {0, {}, ConsoleSource::Headless, ""},
      {0, {{{"KARVEL_CONSOLE", "stdio"}}}, ConsoleSource::Stdio, ""},
      {0, {{{"KARVEL_CONSOLE", "/dev/pts/7"}}}, ConsoleSource::Device, "/dev/pts/7"},
      {1, {{{"KARVEL_CONSOLE", "/dev/pts/7"}}}, ConsoleSource::Device, "/dev/pts/7"},
      {0, {{{"KARVEL_CONSOLE", ""}}}, ConsoleSource::Headless, ""},
  };
  for (const Case& c : kCases) {
    const door::ConsoleChoice got = door::ChooseConsole(c.local, c.env);
    EXPECT_EQ(got.Source, c.want);
    EXPECT_EQ(got.DevicePath, c.path);
  }
}

// StartDoor against configuration files in a temporary directory.
class StartDoorConfig : public ::testing::Test {
 protected:
  TempDir dir;
  DoorContext d = HeadlessContext();
  // Member initialisers run before the constructor's body, so this still records the directory the
  // test program was in before the move into dir.
  std::filesystem::path old_directory = std::filesystem::current_path();

  StartDoorConfig() { std::filesystem::current_path(dir.Path); }  // KARVEL.ERR goes here
  // The destructor's body runs before the members are destroyed, so the process has left the
  // temporary directory by the time dir goes.
  ~StartDoorConfig() override { std::filesystem::current_path(old_directory); }

  // The bytes go out as given, so each test picks its own line ends. The stream is a temporary and
  // closes at the end of the statement, so the file is complete before the door reads it.
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  // Fills in CommandText but not Arguments. A path that went through MakeCommandText therefore
  // reaches the door in capitals only, and the file has to be found whatever its letter case.
  void Start(const std::string& command_text) {
    d.Startup.CommandText = command_text;
    door::StartDoor(d);
  }
  // The sysop's terminal as AttachSysopConsole leaves it: a local call plays there.
  platform::OwnedFd sysop_terminal;
  void WithSysopTerminal() {
    // O_NOCTTY keeps the new terminal from becoming the test program's controlling terminal.
    sysop_terminal.Reset(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    // A failed ASSERT leaves only this helper, not the test that called it; ConsoleFd then stays
    // as it was.
    ASSERT_TRUE(sysop_terminal.IsOpen());
    // Only the number is lent to the door: sysop_terminal goes on owning the descriptor and has to
    // stay open for as long as the door uses it.
    d.Startup.ConsoleFd = sysop_terminal.Get();
  }
  // Hands the trap back by value for the test to inspect. Other exceptions pass through, and a
  // start without a trap is recorded as a failure and yields a default error, so the checks that
  // follow can still run.
  platform::TrappedError StartExpectingTrap(const std::string& command_text) {
    try {
      Start(command_text);
    } catch (const platform::TrappedError& e) {
      return e;
    }
    ADD_FAILURE() << "no trap";
    return {};
  }
};

// missing.cfg does not exist, so an attempt to open it would trap with 53 as in the next test. The
// caller's data is filled in without a drop file, which is why DropFileType is 0.
TEST_F(StartDoorConfig, LocalCallNeverOpensTheNamedFile) {
  WithSysopTerminal();
  Start(door::MakeCommandText({dir / "missing.cfg", "LOCAL"}));
  EXPECT_FALSE(d.Startup.ConfigFile.Open);
  EXPECT_EQ(d.Caller.UserName, "SysOp");
  EXPECT_EQ(d.Caller.FirstName, "SysOp");
  EXPECT_EQ(d.Caller.MinutesLeft, 999);
  EXPECT_EQ(d.Caller.LastDateOn, "122226");
  EXPECT_EQ(d.Caller.LogonTimeText, "10:00");
  // Counted from midnight: 10:00 is 10 * 60 = 600, the same minute as EntryMinute below.
  EXPECT_EQ(d.Caller.LogonMinute, 600);
  EXPECT_EQ(d.Caller.BaudText, "LOCAL");
  EXPECT_EQ(d.Caller.LocalMode, 1);
  EXPECT_EQ(d.Caller.DropFileType, 0);
  EXPECT_EQ(d.Startup.EntryMinute, 600);
  EXPECT_FALSE(d.Io.Link.Open);
}

TEST_F(StartDoorConfig, MissingOrShortConfigurationTrapsAtLineTen) {
  platform::TrappedError missing = StartExpectingTrap(dir / "nothere.cfg");
  EXPECT_EQ(missing.Number, 53);
  EXPECT_EQ(missing.Line, lines::kConfigFile);

  // Three lines where four are needed. The trap has the same Line as for a missing file, and only
  // the number tells them apart: 53 for no file, 62 for one that ends too soon.
  Write("three.cfg", "/bbs/DOOR.SYS\r\nMy BBS\r\nJane\r\n");
  platform::TrappedError short_file = StartExpectingTrap(dir / "three.cfg");
  EXPECT_EQ(short_file.Number, 62);
  EXPECT_EQ(short_file.Line, lines::kConfigFile);
}

TEST_F(StartDoorConfig, LfLinesTrailingBlanksAndSubstitution) {
  // An unknown drop-file name ends the start-up after the four lines are read.
  d.Io.Env = platform::Environment{{{"PCBDIR", "/srv/Node1/"}}};
  Write("node1.cfg", "  %pcbdir%chain.txt  \n  My  BBS \nJane \n Doe\n/srv/moduser\n");
  EXPECT_THROW(Start(door::MakeCommandText({dir / "node1.cfg", "/FD"})), platform::ProgramEnd);
  EXPECT_EQ(d.Caller.DropFilePath, "/srv/Node1/CHAIN.TXT");
  EXPECT_EQ(d.Caller.BbsName, "My  BBS");
  EXPECT_EQ(d.Caller.SysopName, "Jane Doe");
  EXPECT_EQ(d.Startup.FossilMode, 1);
  ASSERT_TRUE(d.Startup.ConfigFile.Open);
  EXPECT_EQ(platform::ReadLine(d.Startup.ConfigFile), "/srv/moduser");
}

TEST_F(StartDoorConfig, DosDriveLetterInTheConfigurationPath) {
  Write("CFG.TXT", "C:\\BBS\\CHAIN.TXT\r\nBBS\r\nA\r\nB\r\n");
  // Drive D: stands for the temporary directory, which is how "D:\CFG.TXT" finds the file. The
  // drop-file path read from it is stored in its DOS form.
  d.Io.Env = platform::Environment{{{"KARVEL_DRIVE_D", dir.Path.string()}}};
  EXPECT_THROW(Start("D:\\CFG.TXT"), platform::ProgramEnd);
  EXPECT_EQ(d.Caller.SysopName, "A B");
  EXPECT_EQ(d.Caller.DropFilePath, "C:\\BBS\\CHAIN.TXT");
}

// Which connection StartDoor opens for a DOOR32.SYS call, and what it does when the
// drop file says remote but nothing usable was handed over.
class StartDoorLink : public StartDoorConfig {
 protected:
  // End 0 is the one handed to the door; end 1 stays open here so that the door's end has a peer.
  int socket_pair[2] = {-1, -1};

  void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, socket_pair), 0); }
  void TearDown() override {
    door::CloseMonitor(d);  // a remote call's monitor, had a wait opened it
    close(socket_pair[0]);
    close(socket_pair[1]);
  }
  // door32.sys in lower case, LF line ends, as several packages write it.
  std::string Door32Call(const std::string& comm_type, const std::string& handle) {
    // The first line is the connection type and the second its handle, the two that the tests
    // vary; the sixth is the caller's name.
    Write("door32.sys",
          comm_type + "\n" + handle + "\n38400\nSome BBS 1.0\n7\nJane Caller\nJC\n20\n45\n1\n2\n");
    // Names the drop file in capitals although it is in lower case on disk, so these starts also
    // depend on finding a file regardless of letter case.
    Write("node2.cfg", (dir / "DOOR32.SYS") + "\nMy BBS\nSys\nOp\n" + dir.Path.string() + "\n");
    return dir / "node2.cfg";
  }
  // A log that was never written gives an empty text, so a search in it fails the caller's check
  // and prints nothing found.
  std::string Log() {
    std::ifstream in(dir / "KARVEL.ERR", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

// With neither /FD nor KARVEL_LINK set, the connection can come only from the drop file: type 2
// and a descriptor number give a Telnet link, a remote call and a carrier watch.
TEST_F(StartDoorLink, TelnetSocketNamedInTheDropFile) {
  Start(door::MakeCommandText({Door32Call("2", std::to_string(socket_pair[0]))}));
  EXPECT_EQ(d.Caller.DropFileType, 11);
  EXPECT_EQ(d.Caller.LocalMode, 0);
  EXPECT_TRUE(d.Io.Link.Open);
  EXPECT_EQ(d.Io.Link.Kind, callerlink::LinkKind::Telnet);
  EXPECT_EQ(d.Time.CarrierWatch, 1);
  EXPECT_EQ(d.Caller.UserName, "Jane Caller");
  EXPECT_EQ(d.Caller.FirstName, "Jane");
  callerlink::CloseLink(d.Io.Link);
}

// The handle in the drop file is -1, so an open link must come from the variable. Its "fd:" form
// gives a plain Descriptor link even though the drop file says type 2.
TEST_F(StartDoorLink, KarvelLinkOverridesTheDropFile) {
  d.Io.Env = platform::Environment{{{"KARVEL_LINK", "fd:" + std::to_string(socket_pair[0])}}};
  Start(door::MakeCommandText({Door32Call("2", "-1"), "/FD"}));
  EXPECT_EQ(d.Io.Link.Kind, callerlink::LinkKind::Descriptor);
  EXPECT_EQ(d.Io.Link.InFd, socket_pair[0]);
  callerlink::CloseLink(d.Io.Link);
}

// The terminal is needed because a local call without one traps. The same drop file together with
// /FD is not taken as local, as the last test shows.
TEST_F(StartDoorLink, CommTypeZeroWithoutFossilIsALocalCall) {
  WithSysopTerminal();
  Start(door::MakeCommandText({Door32Call("0", "0")}));
  EXPECT_EQ(d.Caller.LocalMode, 1);
  EXPECT_FALSE(d.Io.Link.Open);
  EXPECT_EQ(d.Time.CarrierWatch, 0);
}

// Nobody could play a local call without the sysop's terminal (a local call listens for
// no monitor): it ends at once instead of holding the node until the keyboard time-out.
TEST_F(StartDoorLink, LocalCallWithoutSysopTerminalEndsAtOnce) {
  // Two routes to a local call: type 0 in the drop file, and the LOCAL marker with no
  // configuration file at all.
  const std::string calls[] = {door::MakeCommandText({Door32Call("0", "0")}),
                               door::MakeCommandText({"LOCAL"})};
  for (const std::string& command_text : calls) {
    SCOPED_TRACE(command_text);
    // Starts over so that nothing the first call set carries into the second.
    d = HeadlessContext();
    const platform::TrappedError e = StartExpectingTrap(command_text);
    EXPECT_EQ(e.Number, 68);
    EXPECT_EQ(e.Line, lines::kStartLocalWithoutSysop);
    EXPECT_FALSE(d.Io.Link.Open);
  }
}

TEST_F(StartDoorLink, RemoteCallerWithoutConnectionIsReportedNotIgnored) {
  // Opens and closes a file just to get a number that no longer stands for a connection when the
  // drop file names it.
  const int closed = open("/dev/null", O_RDONLY);
  close(closed);
  const platform::TrappedError e =
      StartExpectingTrap(door::MakeCommandText({Door32Call("2", std::to_string(closed))}));
  // The failed connections here share number 68; Line is what separates a missing connection from
  // a serial device that would not open or a local call without a terminal.
  EXPECT_EQ(e.Number, 68);
  EXPECT_EQ(e.Line, lines::kStartNoConnection);
  EXPECT_FALSE(d.Io.Link.Open);
}

TEST_F(StartDoorLink, SerialDeviceThatCannotBeOpenedIsReported) {
  Write("DOOR.SYS", "COM1:\r\n38400\r\n");
  Write("node1.cfg", (dir / "DOOR.SYS") + "\r\nBBS\r\nA\r\nB\r\n");
  // COM1: in the drop file is mapped to a device path through this variable, and the path named
  // does not exist.
  d.Io.Env = platform::Environment{{{"KARVEL_COM1", (dir / "no-such-tty")}}};
  const platform::TrappedError e = StartExpectingTrap(dir / "node1.cfg");
  EXPECT_EQ(e.Number, 68);
  EXPECT_EQ(e.Line, lines::kStartSerialOpen);
}

// Unlike the other failed connections this one ends in ProgramEnd, not a trap, after putting its
// message on the screen.
TEST_F(StartDoorLink, FossilWithoutUsableDescriptorShowsTheMessageAndLeaves) {
  d.Io.Env = platform::Environment{{{"KARVEL_LINK", "fd:999"}}};
  EXPECT_THROW(Start(door::MakeCommandText({Door32Call("0", "0"), "/FD"})), platform::ProgramEnd);
  const std::string row10 = platform::RowText(d.Io.Console.Model, 10);
  EXPECT_NE(row10.find("Fossil driver not initialized!"), std::string::npos) << row10;
  // The error still reaches KARVEL.ERR with number 68, although the test sees only ProgramEnd.
  EXPECT_NE(Log().find("ERROR #  68  in Line 17 "), std::string::npos) << Log();
}

}  // namespace
