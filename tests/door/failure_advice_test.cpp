// The sysop's line for a trapped failure names the file or value of the stretch it
// happened in and what to change; the error as KARVEL.ERR has it closes the line.
#include "door/failure_advice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context/error_lines.h"

namespace {

// Facts of a failure with no link involved and a COM port set; a test changes just the fields its
// case turns on. The configuration and the drop file are named as the sysop wrote them, while Path
// is the place on disk, so the advice can show both, as in "node1.cfg (here /srv/door/NODE1.CFG)".
door::FailureFacts Facts(int16_t number, int16_t line, std::string path = {}) {
  door::FailureFacts f;
  f.Number = number;
  f.Line = line;
  f.Path = std::move(path);
  f.ConfigPath = "node1.cfg";
  f.ConfigLines = 5;
  f.DropFilePath = "C:\\PCB\\PCBOARD.SYS";
  f.ComPort = 1;
  f.User = "bbs";
  f.WorkDir = "/srv/door";
  return f;
}

// Adds a link that the rule quoted in the advice refuses: eve is neither the door's user bbs, nor
// root, nor sysop, who owns the directory. With writers empty the advice names the two owners
// only; "its group" adds the clause that the group may write there as well. A filled Link decides
// the advice ahead of the line, so the cases using it have different lines.
door::FailureFacts ThroughALink(door::FailureFacts f, std::string writers) {
  f.Link = "/bbs/node1";
  f.LinkOwner = "eve";
  f.LinkDirectory = "/bbs";
  f.LinkDirectoryOwner = "sysop";
  f.LinkDirectoryWriters = std::move(writers);
  return f;
}

TEST(FailureAdvice, NamesTheFileAndTheFixOfEachStretch) {
  struct Case {
    const char* name;
    door::FailureFacts facts;
    std::vector<std::string> words;
  };
  // Number and line choose the words together: 70 is "may not read" at kPcboardSysRead and "may
  // not write" at kPcboardSysWrite, and at kConfigFile 70, 75, 64 and 7 each have their own. The
  // overlong path is "/srv/" and 5000 letters, 5005 bytes, which the advice cuts short and gives
  // the length of. The last case has a line without advice of its own and gets the general
  // sentence.
  const Case kCases[] = {
      {"configuration unreadable",
       Facts(70, lines::kConfigFile, "/srv/door/NODE1.CFG"),
       {"the configuration file node1.cfg (here /srv/door/NODE1.CFG) may not be read by user bbs",
        "chmod a+r /srv/door/NODE1.CFG"}},
      {"configuration is a directory",
       Facts(75, lines::kConfigFile, "/srv/door/cfg"),
       {"node1.cfg (here /srv/door/cfg) is a directory"}},
      {"drop file unreadable, DOS path shown with its place here",
       Facts(70, lines::kPcboardSysRead, "/dos/c/PCB/PCBOARD.SYS"),
       {"user bbs may not read the drop file C:\\PCB\\PCBOARD.SYS (here /dos/c/PCB/PCBOARD.SYS)"}},
      {"PCBOARD.DAT missing",
       Facts(53, lines::kPcboardDatRead, "/dos/c/PCB/PCBOARD.DAT"),
       {"PCBOARD.DAT /dos/c/PCB/PCBOARD.DAT does not exist", "set PCBDAT"}},
      {"users file in a missing directory",
       Facts(76, lines::kUsersFileRead, "/dos/c/PCB/MAIN/USERS"),
       {"the PCBoard users file /dos/c/PCB/MAIN/USERS: a directory of its path does not exist",
        "line 29 of PCBOARD.DAT"}},
      {"drop file not written back",
       Facts(70, lines::kPcboardSysWrite, "/dos/c/PCB/PCBOARD.SYS"),
       {"user bbs may not write the drop file", "back: let that user write it"}},
      {"configuration path beyond PATH_MAX",
       Facts(64, lines::kConfigFile, "/srv/" + std::string(5000, 'c')),
       {"the configuration file node1.cfg (here /srv/ccc", "... of 5005 bytes) is a path "
                                                           "longer than any file may have"}},
      {"configuration over the read limit",
       Facts(7, lines::kConfigFile, "/srv/door/node1.cfg"),
       {"is larger than 64 MiB, the most the door reads of a file"}},
      {"drop file through a link the door does not follow, whatever the stretch",
       ThroughALink(Facts(70, lines::kDoorSysRead, "/bbs/node1/DOOR.SYS"), ""),
       {"the door does not follow the symbolic link /bbs/node1 on the way to "
        "/bbs/node1/DOOR.SYS: it belongs to eve and its directory /bbs to sysop. A link is "
        "followed when it belongs to the door's user (bbs), root or the owner of its "
        "directory"}},
      {"a link in a directory its group may write",
       ThroughALink(Facts(70, lines::kGameModUser, "/bbs/node1/MODUSER.DAT"), "its group"),
       {"to sysop, which its group may write as well"}},
      {"a failure of no known stretch",
       Facts(11, lines::kCheckTime),
       {"the call ended with an unexpected failure"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string advice = door::FailureAdvice(c.facts);
    for (const std::string& words : c.words)
      EXPECT_NE(advice.find(words), std::string::npos) << advice;
    // Stops at the opening quote, so the error's text is not compared here; the test of the
    // program's advice compares a whole line with it. The check after this one makes sure that
    // nothing follows the line number.
    const std::string tail = " (KARVEL.ERR: error " + std::to_string(c.facts.Number) + " \"";
    EXPECT_NE(advice.find(tail), std::string::npos) << advice;
    EXPECT_TRUE(advice.ends_with("in line " + std::to_string(c.facts.Line) + ")")) << advice;
  }
}

// The program's advice is asked first and closed with the same tail; for the stretches it
// has no words for, and for the configuration's lines the program reads, the door's own.
TEST(FailureAdvice, AsksTheProgramFirst) {
  constexpr door::ProgramAdvice kProgram{
      .LaterConfigLines = "the score directory", .ForFailure = [](const door::FailureFacts& f) {
        return f.Line == 2100 ? "the score file " + f.Path + " is locked" : std::string();
      }};
  EXPECT_EQ(door::FailureAdvice(Facts(70, 2100, "/srv/door/SCORES"), &kProgram),
            "the score file /srv/door/SCORES is locked (KARVEL.ERR: error 70 \"Permission "
            "denied\" in line 2100)");
  EXPECT_NE(door::FailureAdvice(Facts(70, 2110), &kProgram)
                .find("the call ended with an unexpected failure"),
            std::string::npos);
  // The program's function returns nothing for this line either, so the door's own words are used.
  // LaterConfigLines is still worked into them: the list goes on with "then the score directory"
  // after the sysop's name, and without a program it ends at the name.
  const door::FailureFacts short_config = Facts(62, lines::kConfigFile);
  EXPECT_NE(door::FailureAdvice(short_config, &kProgram)
                .find("the sysop's first and last name, then the score directory, one a line"),
            std::string::npos);
  EXPECT_NE(door::FailureAdvice(short_config).find("the sysop's first and last name, one a line"),
            std::string::npos);
}

// The connection's failures name the value to change: KARVEL_LINK, the console, /FD.
TEST(FailureAdvice, ConnectionFailuresNameTheValue) {
  // All four failures here are number 68, so the line and the fields set beside it must tell them
  // apart.
  door::FailureFacts link = Facts(68, lines::kStartNoConnection);
  link.KarvelLink = "fd:0";
  EXPECT_NE(door::FailureAdvice(link).find("KARVEL_LINK=fd:0 names the sysop's terminal"),
            std::string::npos);
  // Same number and line as the case before, but with no KARVEL_LINK. FossilMode 1 with the
  // console on stdio puts the blame on KARVEL_CONSOLE instead, since caller and sysop would share
  // one terminal.
  door::FailureFacts console = Facts(68, lines::kStartNoConnection);
  console.FossilMode = 1;
  console.KarvelConsole = "stdio";
  EXPECT_NE(
      door::FailureAdvice(console).find("they are the sysop's terminal (KARVEL_CONSOLE=stdio)"),
      std::string::npos);
  door::FailureFacts local = Facts(68, lines::kStartLocalWithoutSysop);
  // The line alone says that the sysop's terminal is lacking; the marker makes this a LOCAL call
  // in the facts as well.
  local.LocalMarker = 1;
  EXPECT_NE(door::FailureAdvice(local).find("a LOCAL call needs the sysop's terminal"),
            std::string::npos);
  door::FailureFacts no_port = Facts(68, lines::kStartSerialOpen);
  // Facts gives port 1, so the 0 has to be set here for the advice to speak of COM0 as no port at
  // all.
  no_port.ComPort = 0;
  EXPECT_NE(door::FailureAdvice(no_port).find("names no serial port (COM0)"), std::string::npos);
}

}  // namespace
