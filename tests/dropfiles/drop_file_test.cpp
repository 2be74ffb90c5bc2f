// The framework on files: the choice by name, case-insensitive paths, missing files,
// the write-back by DropFileType, and bad input of every kind. The screens the door
// shows for the failures are tested with the door.
#include "dropfiles/drop_file.h"

#include <gtest/gtest.h>

#include "drop_test_support.h"
#include "dropfiles/drop_formats.h"
#include "platform/exits.h"
#include "platform/numbers.h"
#include "tests/support/file_faults.h"

namespace dropfiles {
namespace {

using drop_test::TrapOf;

// A node directory of a BBS whose drop files the door is configured with.
struct Node : drop_test::BbsDir {
  // The directories are lower case on disk while the configured path is upper case, so they too
  // must be matched without regard to case, not just the file name.
  Node() { std::filesystem::create_directories(Dir.Path / "sbbs" / "node2"); }
  // The BBS's spelling on disk; the door's path is upper case.
  void Drop(const std::string& name_on_disk, const std::string& bytes) {
    Put("sbbs/node2/" + name_on_disk, bytes);
    // Each call replaces the path, so with several files the one dropped last is the one read, and
    // the earlier ones only lie beside it.
    D.Caller.DropFilePath = platform::UpperCase(Dir / ("sbbs/node2/" + name_on_disk));
  }
  std::string Read(const std::string& name_on_disk) const {
    return File("sbbs/node2/" + name_on_disk);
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
    n.D.Read();
    EXPECT_EQ(n.D.Caller.DropFileType, 3);
    EXPECT_EQ(n.D.Caller.UserName, "JANE CALLER");
    n.D.Caller.MinutesRemaining = 19;
    n.D.Write();
    // Read opens the spelling on disk, so the write-back must have gone into the existing file and
    // not into a new upper-case one.
    const std::string back = n.Read(name);
    // The input had bare LF endings, so all 52 CRs come from the writer.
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
  // The contents stop after a few lines, yet Read must still succeed: a short file is not a
  // failure for these formats.
  const Case kCases[] = {
      {"callinfo.bbs", "JANE\r\n3\r\n", 4}, {"dorinfo1.def", "BBS\nA\nB\nCOM1\n2400 BAUD\n", 6},
      {"sfdoors.dat", "1\nJANE\n", 7},      {"tribbs.sys", "1\nJANE\n", 10},
      {"door32.sys", "2\n5\n38400\n", 11},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Node n;
    n.Drop(c.name, c.bytes);
    n.D.Read();
    EXPECT_EQ(n.D.Caller.DropFileType, c.type);
  }
}

TEST(FormatNamed, TheFirstNameThePathMatchesInTheTablesOrder) {
  struct Case {
    std::string_view path;
    int16_t type;  // 0: no format
  };
  // DORINFO is looked for in the last 12 characters, the length of DORINFO1.DEF. From
  // "/X/DORINFO/A.B" these are "/DORINFO/A.B", a match; from "/BBS/DORINFO12.DEF" they are
  // "ORINFO12.DEF", which has lost the D and matches nothing.
  constexpr Case kCases[] = {
      {"C:\\PCB\\NODE1\\PCBOARD.SYS", 1},
      {"/BBS/USERS.SYS", 2},
      {"/BBS/MYUSERS.SYS", 2},  // the end of the path, not the file name
      {"/BBS/DOOR32.SYS", 11},
      {"/BBS/DOOR.SYS", 3},
      {"/BBS/CALLINFO.BBS", 4},
      {"/BBS/DORINFO1.DEF", 6},
      {"DORINFOA.DEF", 6},
      {"/X/DORINFO/A.B", 6},  // anywhere in the last 12 characters
      {"/BBS/DORINFO12.DEF", 0},
      {"/BBS/SFDOORS.DAT", 7},
      {"/BBS/USERINFO.DAT", 8},
      {"/BBS/GTUSER.BBS", 9},
      {"/BBS/TRIBBS.SYS", 10},
      {"/BBS/DOOR.SYS.BAK", 0},
      {"/bbs/door.sys", 0},  // the door upper-cases the configured path
      {"", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    const DropFormat* format = FormatNamed(c.path);
    EXPECT_EQ(format == nullptr ? 0 : format->DropFileType, c.type);
  }
}

TEST(FormatOfType, EachTypeHasOneRowAndFiveNone) {
  for (const DropFormat& format : DropFormats()) {
    SCOPED_TRACE(format.Name);
    // Comparing addresses makes a second row with the same type fail, since the lookup returns a
    // single row for a type.
    EXPECT_EQ(FormatOfType(format.DropFileType), &format);
    // Read one way: by its own reader or as text; written back one way or not at all.
    if (format.Read != nullptr) {
      EXPECT_EQ(format.Parse, nullptr);
      EXPECT_EQ(format.Write != nullptr, format.WrittenBack);
    } else {
      // A text row must bring a parser, a line count and a nonzero ReadLine. Format and WriteLine
      // go together: both are set exactly when the format is written back.
      EXPECT_NE(format.Parse, nullptr);
      EXPECT_GT(format.Lines, 0u);
      EXPECT_NE(format.ReadLine, 0);
      EXPECT_EQ(format.Write, nullptr);
      EXPECT_EQ(format.Format != nullptr, format.WrittenBack);
      EXPECT_EQ(format.WriteLine != 0, format.WrittenBack);
    }
  }
  // Types 1 to 11 without 5 make ten rows, so a new format has to change this count.
  EXPECT_EQ(DropFormats().size(), 10u);
  EXPECT_EQ(FormatOfType(0), nullptr);
  EXPECT_EQ(FormatOfType(5), nullptr);
}

TEST(ReadDropFile, UserInfoReadsTheDoorSysBesideItAndWritesOnlyItself) {
  Node n;
  n.Drop("door.sys", DoorSysText("\r\n"));
  n.Drop("userinfo.dat", "JOHN DOE\nLOCAL\n");
  // Reading USERINFO.DAT also reads the DOOR.SYS in the same directory. The configured path must
  // survive that, or the write-back would go to the wrong file.
  const std::string path = n.D.Caller.DropFilePath;
  n.D.Read();
  EXPECT_EQ(n.D.Caller.DropFileType, 8);
  EXPECT_EQ(n.D.Caller.DropFilePath, path);
  EXPECT_EQ(n.D.Caller.UserName, "JOHN DOE");
  EXPECT_EQ(n.D.Caller.ComPort, 1);  // from DOOR.SYS
  // LocalMode is derived from the baud text, so the "LOCAL" of USERINFO.DAT has to win over the
  // 19200 of DOOR.SYS.
  FixUpCaller(n.D.Caller);
  EXPECT_EQ(n.D.Caller.LocalMode, 1);
  n.D.Write();
  EXPECT_EQ(n.Read("door.sys"), DoorSysText("\r\n"));
  const std::string written = n.Read("userinfo.dat");
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 19);
}

TEST(ReadDropFile, GtUserTakesPortAndNodeFromTheConfiguration) {
  Node n;
  n.Drop("gtuser.bbs", "A JANE CALLER X 2400,9600 ANSI  06-15-94 60 45 09:50\r\n");
  n.D.Config.Lines = {n.D.Caller.DropFilePath, "BBS", "Sam", "Sysop", "2", "0", "MODDIR"};
  // Four lines count as already read, so the reader continues at index 4: "2" gives the port, and
  // with "0" at index 5 the node comes out as 1.
  n.D.Config.Next = 4;
  n.D.Config.Open = true;
  n.D.Read();
  EXPECT_EQ(n.D.Caller.ComPort, 2);
  EXPECT_EQ(n.D.Caller.ComPortText, "2");
  EXPECT_EQ(n.D.Caller.NodeNumber, 1);
  // The reader must take exactly two lines; one more or less and the next line would not be
  // MODDIR.
  EXPECT_EQ(platform::ReadLine(n.D.Config), "MODDIR");
  const std::string before = n.Read("gtuser.bbs");
  n.D.Write();  // nothing is written back for GTUSER.BBS
  EXPECT_EQ(n.Read("gtuser.bbs"), before);
}

TEST(ReadDropFile, UnknownNamesAreTheConfigurationError) {
  for (const char* name : {"dorinfo12.def", "chain.txt", "door.sy"}) {
    SCOPED_TRACE(name);
    Node n;
    // The file does exist here, so the failure can come only from its name.
    n.Drop(name, "x\n");
    EXPECT_EQ(n.D.TryRead().Failure, DropFileFailure::UnknownName);
    EXPECT_EQ(n.D.Caller.DropFileType, 0);
  }
}

TEST(ReadDropFile, MissingFileIsReportedWithTheReadersLine) {
  struct Case {
    std::string name;
    int16_t line;
  };
  // USERINFO.DAT reports 30, the line of DOOR.SYS, because that file is read first and is missing
  // as well.
  const Case kCases[] = {{"DOOR.SYS", 30},     {"CALLINFO.BBS", 20}, {"DORINFO1.DEF", 40},
                         {"GTUSER.BBS", 45},   {"SFDOORS.DAT", 120}, {"TRIBBS.SYS", 73},
                         {"USERINFO.DAT", 30}, {"DOOR32.SYS", 130},  {"PCBOARD.SYS", 50}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Node n;
    n.D.Caller.DropFilePath = platform::UpperCase(n.Dir / ("sbbs/node2/" + c.name));
    const DropFileResult read = n.D.TryRead();
    EXPECT_EQ(read.Failure, DropFileFailure::FileMissing);
    EXPECT_EQ(read.ErrorLine, c.line);
  }
}

TEST(ReadDropFile, UserInfoWithoutItsOwnFileIsLine75) {
  Node n;
  n.Drop("door.sys", DoorSysText("\n"));
  n.D.Caller.DropFilePath = platform::UpperCase(n.Dir / "sbbs/node2/USERINFO.DAT");
  EXPECT_EQ(n.D.TryRead().ErrorLine, 75);
  EXPECT_EQ(n.D.Caller.DropFilePath, platform::UpperCase(n.Dir / "sbbs/node2/USERINFO.DAT"));
}

TEST(WriteDropFile, OnlyTheTypesNoReaderSetsHaveNoWriter) {
  struct Case {
    int16_t type;
    DropFileFailure want;
  };
  // Types 9 and 11 succeed without writing, as their formats are read only. Type 5 succeeds too,
  // although it has no row in the format table.
  constexpr Case kCases[] = {{0, DropFileFailure::NoWriter},  {-1, DropFileFailure::NoWriter},
                             {12, DropFileFailure::NoWriter}, {5, DropFileFailure::None},
                             {9, DropFileFailure::None},      {11, DropFileFailure::None}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.type);
    Node n;
    n.D.Caller.DropFileType = c.type;
    EXPECT_EQ(n.D.TryWrite().Failure, c.want);
  }
}

TEST(WriteDropFile, Door32SysIsNeverWrittenBack) {
  Node n;
  n.Drop("door32.sys", "2\n5\n38400\nBBS\n1\nJANE\njane\n10\n44\n1\n1");
  n.D.Read();
  n.D.Write();
  // The input has bare LF endings and none after its last line, so a rewrite with CR LF endings
  // would show up in this comparison.
  EXPECT_EQ(n.Read("door32.sys"), "2\n5\n38400\nBBS\n1\nJANE\njane\n10\n44\n1\n1");
}

TEST(WriteDropFile, AFailedWriteIsTrappedWithTheWritersLine) {
  struct Case {
    std::string name;
    int16_t line;
  };
  const Case kCases[] = {{"door.sys", 9919},    {"callinfo.bbs", 9917}, {"dorinfo1.def", 9920},
                         {"sfdoors.dat", 9922}, {"userinfo.dat", 9923}, {"tribbs.sys", 9950}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Node n;
    n.Drop("door.sys", DoorSysText("\n"));  // USERINFO.DAT reads it first
    // This second Drop sets the path. For door.sys it simply writes the same file again.
    n.Drop(c.name, c.name == "door.sys" ? DoorSysText("\n") : "1\nJANE\n");
    n.D.Read();
    // The read has to come first, as it sets the type that the write goes by. Then a directory
    // takes the file's name, so that opening it for writing fails.
    n.Remove("sbbs/node2/" + c.name);
    std::filesystem::create_directory(n.Dir / ("sbbs/node2/" + c.name));  // cannot be written
    // This failure is thrown as a TrappedError and not returned in the DropFileResult. Its line
    // tells which writer failed, while the number only has to be nonzero.
    const auto e = TrapOf([&] { n.D.TryWrite(); });
    EXPECT_NE(e.Number, 0);
    EXPECT_EQ(e.Line, c.line);
  }
}

TEST(FixUpCaller, FirstNameAndLocalMode) {
  CallerRecord c;
  c.UserName = "JANE Q CALLER";
  c.BaudText = "LOCAL";
  FixUpCaller(c);
  EXPECT_EQ(c.FirstName, "JANE");
  EXPECT_EQ(c.LocalMode, 1);
  // A name without a space gives an empty first name. LocalMode starts at 1 to show that
  // FixUpCaller also clears it when the baud text is not LOCAL.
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
  // The explicit length 10 keeps the NUL bytes, which would otherwise end the string after
  // "COM1:". The other entries cover an empty file, a single line of 10 MiB, lone CRs and more
  // line ends than a format has lines.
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
      n.D.Read();
      FixUpCaller(n.D.Caller);
      n.D.Write();
      const std::string back = n.Read(name);
      if (std::string_view(name) == "door32.sys") {
        EXPECT_EQ(back, bytes);  // never written back
        continue;
      }
      // Equal counts leave no CR over beside those of the line ends, and the check for a doubled
      // CR catches one kept at the end of a line, just before the writer's own CR LF.
      EXPECT_EQ(std::count(back.begin(), back.end(), '\r'),
                std::count(back.begin(), back.end(), '\n'));
      EXPECT_EQ(back.find("\r\r"), std::string::npos);
    }
  }
}

// The write-back asked at the start, as the BBS's user: the error and the line of the
// write that the end of the call would meet.
TEST(RequireWriteBack, TheWritersErrorAndLineNowForEveryFileItWillWrite) {
  // Giving files to another user and running as that user both need root.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to ask as nobody";
  struct Case {
    const char* what;
    int16_t type;
    const char* name;
    std::vector<std::string> nobodys;  // the files the BBS's user owns; root owns the rest
    int16_t number, line;
  };
  // A number of 0 means that no error is expected. Type 2 writes both USERS.SYS and PCBOARD.SYS,
  // so root owning either one is an error, and the line tells which: 9930 for USERS.SYS, 180 for
  // PCBOARD.SYS.
  const Case kCases[] = {
      {"DOOR.SYS of root's", 3, "DOOR.SYS", {}, 70, 9919},
      {"DOOR.SYS of its own", 3, "DOOR.SYS", {"DOOR.SYS"}, 0, 0},
      {"PCBOARD.SYS of root's", 1, "PCBOARD.SYS", {}, 70, 9921},
      {"USERS.SYS with root's PCBOARD.SYS beside it", 2, "USERS.SYS", {"USERS.SYS"}, 70, 180},
      {"USERS.SYS of root's", 2, "USERS.SYS", {"PCBOARD.SYS"}, 70, 9930},
      {"USERS.SYS and PCBOARD.SYS of its own", 2, "USERS.SYS", {"USERS.SYS", "PCBOARD.SYS"}, 0, 0},
      {"GTUSER.BBS, never written back", 9, "GTUSER.BBS", {}, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Node n;
    // Mode 0755 lets the other user reach the files but not create any in root's directories, so
    // the owner of each file decides the outcome.
    for (const char* dir : {"", "sbbs", "sbbs/node2"})
      std::filesystem::permissions(n.Dir.Path / dir, std::filesystem::perms(0755));
    // All four files exist in every case, so a missing file never causes the error.
    for (const char* name : {"DOOR.SYS", "PCBOARD.SYS", "USERS.SYS", "GTUSER.BBS"})
      n.Put(std::string("sbbs/node2/") + name, "x");
    for (const std::string& name : c.nobodys)
      ASSERT_EQ(chown((n.Dir / ("sbbs/node2/" + name)).c_str(), testing_support::kNobody,
                      testing_support::kNobody),
                0);
    n.D.Caller.DropFileType = c.type;
    n.D.Caller.DropFilePath = n.Dir / (std::string("sbbs/node2/") + c.name);
    // The body runs as the other user and reports through its return value: 0 when the outcome is
    // the expected one.
    const int met = testing_support::RunAs(testing_support::kNobody, testing_support::kNobody, [&] {
      try {
        RequireWriteBack({n.D.Env, n.D.Paths, n.D.Now}, n.D.Caller);
      } catch (const platform::TrappedError& e) {
        return e.Number == c.number && e.Line == c.line ? 0 : 1;
      }
      // Reached only when nothing was thrown, which is right just for the rows whose number is 0.
      return c.number == 0 ? 0 : 2;
    });
    EXPECT_EQ(met, 0) << "1: another error or line, 2: none";
  }
}

}  // namespace
}  // namespace dropfiles
