// The framework on files: the choice by name, case-insensitive paths, missing files,
// the write-back by DropFileType, and bad input of every kind.
#include "dropfiles/drop_file.h"

#include <gtest/gtest.h>

#include "drop_test_support.h"
#include "platform/exits.h"
#include "platform/numbers.h"
#include "tests/support/headless.h"

namespace dropfiles {
namespace {

using drop_test::Slurp;
using drop_test::TrapOf;
using drop_test::WriteFile;

struct Node {
  testing_support::TempDir Dir;
  DoorContext D = testing_support::HeadlessContext();
  Node() { std::filesystem::create_directories(Dir.Path / "sbbs" / "node2"); }
  // The BBS's spelling on disk; the door's path is upper case.
  void Drop(const std::string& name_on_disk, const std::string& bytes) {
    WriteFile(Dir / ("sbbs/node2/" + name_on_disk), bytes);
    D.Caller.DropFilePath = platform::UpperCase(Dir / ("sbbs/node2/" + name_on_disk));
  }
  std::string Read(const std::string& name_on_disk) {
    return Slurp(Dir / ("sbbs/node2/" + name_on_disk));
  }
};

std::string DoorSysText(const char* eol) {
  std::string out = std::string("COM1:") + eol + "19200" + eol;
  for (int n = 3; n <= 52; ++n)
    out += (n == 10 ? std::string("JANE CALLER") : std::to_string(n)) + eol;
  return out;
}

TEST(ReadDropFile, FindsTheBbsSpellingOfAnUpperCasedPath) {
  for (const char* name : {"door.sys", "Door.Sys", "DOOR.SYS"}) {
    SCOPED_TRACE(name);
    Node n;
    n.Drop(name, DoorSysText("\n"));
    ReadDropFile(n.D);
    EXPECT_EQ(n.D.Caller.DropFileType, 3);
    EXPECT_EQ(n.D.Caller.UserName, "JANE CALLER");
    n.D.Caller.MinutesRemaining = 19;
    WriteDropFile(n.D);
    const std::string back = n.Read(name);
    EXPECT_EQ(std::count(back.begin(), back.end(), '\n'), 52);
    EXPECT_EQ(std::count(back.begin(), back.end(), '\r'), 52);
    EXPECT_NE(back.find("\r\n19\r\n"), std::string::npos);
  }
}

TEST(ReadDropFile, ChoiceByTheEndOfThePath) {
  struct Case {
    std::string name, bytes;
    int16_t type;
  };
  const Case kCases[] = {
      {"callinfo.bbs", "JANE\r\n3\r\n", 4}, {"dorinfo1.def", "BBS\nA\nB\nCOM1\n2400 BAUD\n", 6},
      {"sfdoors.dat", "1\nJANE\n", 7},      {"tribbs.sys", "1\nJANE\n", 10},
      {"door32.sys", "2\n5\n38400\n", 11},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Node n;
    n.Drop(c.name, c.bytes);
    ReadDropFile(n.D);
    EXPECT_EQ(n.D.Caller.DropFileType, c.type);
  }
}

TEST(ReadDropFile, UserInfoReadsTheDoorSysBesideItAndWritesOnlyItself) {
  Node n;
  n.Drop("door.sys", DoorSysText("\r\n"));
  n.Drop("userinfo.dat", "JOHN DOE\nLOCAL\n");
  const std::string path = n.D.Caller.DropFilePath;
  ReadDropFile(n.D);
  EXPECT_EQ(n.D.Caller.DropFileType, 8);
  EXPECT_EQ(n.D.Caller.DropFilePath, path);
  EXPECT_EQ(n.D.Caller.UserName, "JOHN DOE");
  EXPECT_EQ(n.D.Caller.ComPort, 1);  // from DOOR.SYS
  FixUpCaller(n.D.Caller);
  EXPECT_EQ(n.D.Caller.LocalMode, 1);
  WriteDropFile(n.D);
  EXPECT_EQ(n.Read("door.sys"), DoorSysText("\r\n"));
  const std::string written = n.Read("userinfo.dat");
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 19);
}

TEST(ReadDropFile, GtUserTakesPortAndNodeFromTheConfiguration) {
  Node n;
  n.Drop("gtuser.bbs", "A JANE CALLER X 2400,9600 ANSI  06-15-94 60 45 09:50\r\n");
  n.D.Startup.ConfigFile.Lines = {
      n.D.Caller.DropFilePath, "BBS", "Sam", "Sysop", "2", "0", "MODDIR"};
  n.D.Startup.ConfigFile.Next = 4;
  n.D.Startup.ConfigFile.Open = true;
  ReadDropFile(n.D);
  EXPECT_EQ(n.D.Caller.ComPort, 2);
  EXPECT_EQ(n.D.Caller.ComPortText, "2");
  EXPECT_EQ(n.D.Caller.NodeNumber, 1);
  EXPECT_EQ(platform::ReadLine(n.D.Startup.ConfigFile), "MODDIR");
  const std::string before = n.Read("gtuser.bbs");
  WriteDropFile(n.D);  // nothing is written back for GTUSER.BBS
  EXPECT_EQ(n.Read("gtuser.bbs"), before);
}

TEST(ReadDropFile, UnknownNamesAreTheConfigurationError) {
  for (const char* name : {"dorinfo12.def", "chain.txt", "door.sy"}) {
    SCOPED_TRACE(name);
    Node n;
    n.Drop(name, "x\n");
    EXPECT_THROW(ReadDropFile(n.D), platform::ProgramEnd);
    EXPECT_EQ(n.D.Caller.DropFileType, 0);
    bool shown = false;
    for (int row = 1; row <= 25; ++row)
      shown |= platform::RowText(n.D.Io.Console.Model, row).find("Configuration error!") == 0;
    EXPECT_TRUE(shown);
  }
}

TEST(ReadDropFile, MissingFileIsError53AtTheReadersLine) {
  struct Case {
    std::string name;
    int16_t line;
  };
  const Case kCases[] = {{"DOOR.SYS", 30},     {"CALLINFO.BBS", 20}, {"DORINFO1.DEF", 40},
                         {"GTUSER.BBS", 45},   {"SFDOORS.DAT", 120}, {"TRIBBS.SYS", 73},
                         {"USERINFO.DAT", 30}, {"DOOR32.SYS", 130},  {"PCBOARD.SYS", 50}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Node n;
    n.D.Caller.DropFilePath = platform::UpperCase(n.Dir / ("sbbs/node2/" + c.name));
    const auto e = TrapOf([&] { ReadDropFile(n.D); });
    EXPECT_EQ(e.Number, 53);
    EXPECT_EQ(e.Line, c.line);
    EXPECT_EQ(platform::RowText(n.D.Io.Console.Model, 19).substr(19, 27),
              "Error reading System File!!");
    EXPECT_EQ(platform::CellAt(n.D.Io.Console.Model, 19, 20).Attr, 12);
  }
}

TEST(ReadDropFile, UserInfoWithoutItsOwnFileIsLine75) {
  Node n;
  n.Drop("door.sys", DoorSysText("\n"));
  n.D.Caller.DropFilePath = platform::UpperCase(n.Dir / "sbbs/node2/USERINFO.DAT");
  EXPECT_EQ(TrapOf([&] { ReadDropFile(n.D); }).Line, 75);
}

TEST(WriteDropFile, NothingReadGivesTheWriteErrorScreen) {
  Node n;
  n.D.Caller.DropFileType = 0;
  WriteDropFile(n.D);
  EXPECT_EQ(platform::RowText(n.D.Io.Console.Model, 20).substr(19, 27),
            "Error writing System File!!");
}

TEST(WriteDropFile, Door32SysIsNeverWrittenBack) {
  Node n;
  n.Drop("door32.sys", "2\n5\n38400\nBBS\n1\nJANE\njane\n10\n44\n1\n1");
  ReadDropFile(n.D);
  WriteDropFile(n.D);
  EXPECT_EQ(n.Read("door32.sys"), "2\n5\n38400\nBBS\n1\nJANE\njane\n10\n44\n1\n1");
}

TEST(WriteDropFile, AFailedWriteIsTrappedWithTheWritersLine) {
  Node n;
  n.Drop("door.sys", DoorSysText("\n"));
  ReadDropFile(n.D);
  std::filesystem::remove(n.Dir / "sbbs/node2/door.sys");
  std::filesystem::create_directory(n.Dir / "sbbs/node2/door.sys");  // cannot be written
  const auto e = TrapOf([&] { WriteDropFile(n.D); });
  EXPECT_NE(e.Number, 0);
  EXPECT_EQ(e.Line, 9919);
}

TEST(FixUpCaller, FirstNameAndLocalMode) {
  CallerRecord c;
  c.UserName = "JANE Q CALLER";
  c.BaudText = "LOCAL";
  FixUpCaller(c);
  EXPECT_EQ(c.FirstName, "JANE");
  EXPECT_EQ(c.LocalMode, 1);
  CallerRecord single;
  single.UserName = "JANE";
  single.BaudText = "2400";
  single.LocalMode = 1;
  FixUpCaller(single);
  EXPECT_EQ(single.FirstName, "");
  EXPECT_EQ(single.LocalMode, 0);
}

// Any contents: every text reader reads, writes back, and leaves no CR inside a line.
TEST(BadInput, TextReadersSurviveAnyContents) {
  const std::string kContents[] = {
      "",
      "C",
      std::string(10u << 20, 'x'),
      std::string(64u << 10, 'y') + "\r\n" + std::string(64u << 10, ' ') + "\r\n",
      std::string("COM1:\0\0\r\n\0", 10),
      "COM1:\r2400\r\r\rJANE\r",
      std::string(300, '\n'),
  };
  const char* kNames[] = {"door.sys",    "callinfo.bbs", "dorinfo1.def",
                          "sfdoors.dat", "tribbs.sys",   "door32.sys"};
  for (const std::string& bytes : kContents) {
    for (const char* name : kNames) {
      SCOPED_TRACE(std::string(name) + " of " + std::to_string(bytes.size()) + " bytes");
      Node n;
      n.Drop(name, bytes);
      ReadDropFile(n.D);
      FixUpCaller(n.D.Caller);
      WriteDropFile(n.D);
      const std::string back = n.Read(name);
      if (std::string_view(name) == "door32.sys") {
        EXPECT_EQ(back, bytes);  // never written back
        continue;
      }
      EXPECT_EQ(std::count(back.begin(), back.end(), '\r'),
                std::count(back.begin(), back.end(), '\n'));
      EXPECT_EQ(back.find("\r\r"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace dropfiles
