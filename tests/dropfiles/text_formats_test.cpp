// CALLINFO.BBS, USERINFO.DAT, DORINFOx.DEF, SFDOORS.DAT and TRIBBS.SYS: a realistic file
// read, changed by the sysop (level up by one, 33 minutes left), written back.
#include <gtest/gtest.h>

#include "drop_test_support.h"
#include "dropfiles/callinfo.h"
#include "dropfiles/door_sys.h"
#include "dropfiles/dorinfo.h"
#include "dropfiles/sfdoors.h"
#include "dropfiles/tribbs.h"
#include "dropfiles/userinfo.h"

namespace dropfiles {
namespace {

using drop_test::At10;
using drop_test::CrLfLines;
using drop_test::Fixture;

// The .out fixtures of the tests that call this hold the changed values, so a different edit here
// needs those files changed too.
void SysopChanges(CallerRecord& caller) {
  caller.SecurityLevel += 1;
  caller.MinutesRemaining = 33;
}

TEST(CallInfo, RoundTripIsByteExact) {
  CallerRecord c;
  CarriedValues v;
  // Parsing fills both c and v, and the writer needs the same pair back to reproduce the file byte
  // for byte.
  ParseCallInfo(TakeLines(Fixture("callinfo.in"), kCallInfoLines, true), At10(), c, v);
  EXPECT_EQ(c.DropFileType, 4);
  EXPECT_EQ(c.BaudText, "9600");
  EXPECT_EQ(c.ComPort, 2);
  EXPECT_EQ(c.LocalMode, 0);
  EXPECT_EQ(c.ColorMode, -1);
  EXPECT_EQ(c.LastDateOn, "06-15-94");
  EXPECT_EQ(c.LogonMinute, 585);
  EXPECT_EQ(c.ErrorCorrected, -1);  // V42BIS/MNP5
  EXPECT_EQ(c.NodeNumber, 3);
  EXPECT_EQ(c.PortRateText, "38400");
  SysopChanges(c);
  c.MinutesUsed = 12;
  EXPECT_EQ(FormatCallInfo(c, v), Fixture("callinfo.out"));
}

TEST(CallInfo, RateCodesAndPorts) {
  struct Case {
    std::string line2, line6, line29, line35;
    std::string baud;
    int16_t local, color, port, node;
    std::string written2;
  };
  const Case kCases[] = {
      {"5", "COLOR", "COM1", "", "LOCAL", 1, -1, 1, 1, "5"},
      {"6", "MONO", "COM1", "0", "6", 0, 0, 1, 1, "6"},
      {"0", "color", "COM1", "4", "2400", 0, 0, 1, 4, "0"},
      {"4", "COLOR", "1", "", "19200", 0, -1, 1, 1, "4"},  // bare port number
      {"3", "COLOR", "COM0", "", "LOCAL", 1, -1, 0, 1, "5"},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.line2 + " " + k.line29);
    // The lines not set below stay empty, so each row also shows that blank fields are accepted.
    std::vector<std::string> lines(36);
    lines[0] = "A CALLER";
    lines[1] = k.line2;
    lines[2] = "Springfield";
    lines[5] = k.line6;
    lines[28] = k.line29;
    lines[34] = k.line35;
    CallerRecord c;
    CarriedValues v;
    ParseCallInfo(lines, At10(), c, v);
    EXPECT_EQ(c.BaudText, k.baud);
    EXPECT_EQ(c.LocalMode, k.local);
    EXPECT_EQ(c.ColorMode, k.color);
    EXPECT_EQ(c.ComPort, k.port);
    EXPECT_EQ(c.NodeNumber, k.node);
    const auto out = CrLfLines(FormatCallInfo(c, v));
    // ASSERT rather than EXPECT, because the indexing below needs these lines to exist.
    ASSERT_EQ(out.size(), 36u);
    EXPECT_EQ(out[1], k.written2);
    EXPECT_EQ(out[2], "Springfield");
  }
}

TEST(CallInfo, ShortFileIsWrittenBackWith36Lines) {
  CallerRecord c;
  CarriedValues v;
  ParseCallInfo(TakeLines("JANE\n1\n", kCallInfoLines, true), At10(), c, v);
  EXPECT_EQ(c.LocalMode, 1);  // no port
  EXPECT_EQ(CrLfLines(FormatCallInfo(c, v)).size(), 36u);
}

TEST(UserInfo, ReadOnTopOfDoorSysAndWrittenAlone) {
  CallerRecord c;
  CarriedValues v;
  // DOOR.SYS has to be parsed first: USERINFO.DAT is laid over the same record, and the city it
  // doesn't replace must survive.
  ParseDoorSys(TakeLines(Fixture("door_sys.in"), kDoorSysLines, true), At10(), c, v);
  ParseUserInfo(TakeLines(Fixture("userinfo.in"), kUserInfoLines, true), At10(), c, v);
  EXPECT_EQ(c.DropFileType, 8);
  EXPECT_EQ(c.City, "Springfield, IL");  // from DOOR.SYS
  EXPECT_EQ(c.Alias, "janec");
  EXPECT_EQ(c.BaudText, "9600");
  EXPECT_EQ(c.MinutesLeft, 50);
  EXPECT_EQ(c.LogonMinute, 585);
  c.MinutesRemaining = 38;
  EXPECT_EQ(FormatUserInfo(c, v), Fixture("userinfo.out"));

  // A second parse into the same c and v replaces the name and rate, and two lines of input still
  // give the full 19 on writing.
  ParseUserInfo({"LOCAL CALLER", "LOCAL"}, At10(), c, v);
  EXPECT_EQ(c.UserName, "LOCAL CALLER");
  EXPECT_EQ(c.BaudText, "LOCAL");
  EXPECT_EQ(CrLfLines(FormatUserInfo(c, v)).size(), 19u);
}

TEST(DorInfo, RoundTripIsByteExact) {
  CallerRecord c;
  CarriedValues v;
  // Set before parsing, because the node number is taken from the digit in the file name:
  // DORINFO3.DEF gives node 3.
  c.DropFilePath = "/BBS/NODE3/DORINFO3.DEF";
  ParseDorInfo(TakeLines(Fixture("dorinfo3.in"), kDorInfoLines, true), At10(), c, v);
  EXPECT_EQ(c.UserName, "JANE CALLER");
  EXPECT_EQ(c.BaudText, "2400");
  EXPECT_EQ(c.ComPort, 1);
  EXPECT_EQ(c.NodeNumber, 3);
  EXPECT_EQ(c.LastDateOn, "01-01-80");
  EXPECT_EQ(c.LogonTimeText, "10:00");
  SysopChanges(c);
  EXPECT_EQ(FormatDorInfo(c, v), Fixture("dorinfo3.out"));
}

TEST(DorInfo, NodeFromTheNamePortsAndGraphics) {
  struct Case {
    std::string path, port, graphics;
    int16_t node, local, color;
    std::string written_port;
  };
  // A letter in place of the digit gives node 1. Graphics 1 and 2 both turn colour on. The port is
  // written back in the form it was read, so a bare 2 doesn't become COM2.
  const Case kCases[] = {
      {"DORINFO3.DEF", "COM2", "1", 3, 0, -1, "COM2"},
      {"C:\\BBS\\DORINFOA.DEF", "COM2", "2", 1, 0, -1, "COM2"},
      {"DORINFO1.DEF", "COM0", "0", 1, 1, 0, "COM0"},
      {"DORINFO1.DEF", "2", "0", 1, 0, 0, "2"},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.path + " " + k.port);
    CallerRecord c;
    CarriedValues v;
    c.DropFilePath = k.path;
    ParseDorInfo({"BBS", "S", "O", k.port, "9600 BAUD", "0", "A", "B", "C", k.graphics, "5", "6"},
                 At10(), c, v);
    EXPECT_EQ(c.NodeNumber, k.node);
    EXPECT_EQ(c.LocalMode, k.local);
    EXPECT_EQ(c.ColorMode, k.color);
    const auto out = CrLfLines(FormatDorInfo(c, v));
    ASSERT_EQ(out.size(), 12u);
    EXPECT_EQ(out[3], k.written_port);
  }
}

TEST(DorInfo, RealWorldFiles) {
  struct Case {
    const char* dir;
    const char* baud;
    int16_t local;
    const char* name;
    int16_t minutes;
  };
  // Odd values are taken as they stand: in the last row a rate of 1 is still a remote call, and
  // zero minutes is accepted.
  const Case kCases[] = {
      {"real-UnaClocker-Jezebel", "38400", 0, "Jason Kessler", 60},
      {"real-bripirie-OpenDoors-Dist", "LOCAL", 1, "TEST USER", 60},
      {"real-synchronet-src-odoors", "LOCAL", 1, "TEST USER", 60},
      {"real-verta1878-OpenOLMS-remoteaccess", "LOCAL", 1, "PETE ROCCA", 599},
      {"real-greenm01-esterian_conquest-16line", "19200", 0, "HANNIBAL Player", 9000},
      {"real-greenm01-esterian_conquest-v15-8line", "1", 0, "0 0", 0},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.dir);
    CallerRecord c;
    CarriedValues v;
    c.DropFilePath = "DORINFO1.DEF";
    ParseDorInfo(
        TakeLines(drop_test::RealWorld(std::string("DORINFOx.DEF/") + k.dir + "/DORINFO1.DEF"),
                  kDorInfoLines, true),
        At10(), c, v);
    EXPECT_EQ(c.BaudText, k.baud);
    EXPECT_EQ(c.LocalMode, k.local);
    EXPECT_EQ(c.UserName, k.name);
    EXPECT_EQ(c.MinutesLeft, k.minutes);
    // Only a lower bound, unlike the exact 12 in the test above.
    EXPECT_GE(CrLfLines(FormatDorInfo(c, v)).size(), 12u);
  }
}

TEST(SfDoors, RoundTripIsByteExact) {
  CallerRecord c;
  CarriedValues v;
  ParseSfDoors(TakeLines(Fixture("sfdoors.in"), kSfDoorsLines, true), At10(), c, v);
  EXPECT_EQ(c.DropFileType, 7);
  EXPECT_EQ(c.BaudText, "2400");
  EXPECT_EQ(c.AnsiMode, -1);  // "true" in lower case
  EXPECT_EQ(c.ColorMode, -1);
  // Here the flag is 1, while the CALLINFO.BBS and TRIBBS.SYS tests expect -1, so test it for
  // nonzero rather than for one value.
  EXPECT_EQ(c.ErrorCorrected, 1);
  EXPECT_EQ(c.LogonTimeText, "9:25");
  EXPECT_EQ(c.LogonMinute, 600);  // the door's start
  EXPECT_EQ(c.LastDateOn, "12-22-26");
  SysopChanges(c);
  EXPECT_EQ(FormatSfDoors(c, v), Fixture("sfdoors.out"));
}

TEST(SfDoors, LocalRateLogonTextAndLength) {
  // Seconds since midnight become hours and minutes without padding: 33900 is 9 hours and 1500
  // seconds, thus 9:25, and 32700 leaves 300 seconds, thus 9:5.
  EXPECT_EQ(SfDoorsLogonText(33900), "9:25");
  EXPECT_EQ(SfDoorsLogonText(32700), "9:5");
  EXPECT_EQ(SfDoorsLogonText(36000), "10:0");
  CallerRecord c;
  CarriedValues v;
  ParseSfDoors({"1", "A B", "P", "A", "0", "0"}, At10(), c, v);
  EXPECT_EQ(c.BaudText, "LOCAL");
  const auto out = CrLfLines(FormatSfDoors(c, v));
  ASSERT_EQ(out.size(), 32u);
  // The rate read as LOCAL goes back as 0, not as the word.
  EXPECT_EQ(out[4], "0");
  EXPECT_EQ(out[20], "FALSE");
}

TEST(TriBbs, RoundTripKeepsBlanksAsRead) {
  CallerRecord c;
  CarriedValues v;
  // Passing false keeps trailing blanks. The user name must hold its two so that the file can be
  // written back unchanged, while the first name is split off without them.
  ParseTriBbs(TakeLines(Fixture("tribbs.in"), kTriBbsLines, false), At10(), c, v);
  EXPECT_EQ(c.UserName, "Jane Caller  ");
  EXPECT_EQ(c.FirstName, "Jane");
  EXPECT_EQ(c.ExpertText, "Y");
  EXPECT_EQ(c.PortRateText, "2400");
  EXPECT_EQ(c.SysopFirstName, "Sam");
  EXPECT_EQ(c.SysopLastName, "Sysop");
  EXPECT_EQ(c.ErrorCorrected, -1);
  SysopChanges(c);
  EXPECT_EQ(FormatTriBbs(c, v), Fixture("tribbs.out"));
}

TEST(TriBbs, LocalRatesAndTheAnsiProbe) {
  CallerRecord c;
  CarriedValues v;
  // Fourteen lines, the last two being the rates: 0 in both makes both texts LOCAL.
  ParseTriBbs({"1", "A", "P", "10", "N", "N", "30", "", "", "", "1", "0", "0", "0"}, At10(), c, v);
  EXPECT_EQ(c.BaudText, "LOCAL");
  EXPECT_EQ(c.PortRateText, "LOCAL");
  c.AnsiMode = -1;  // the terminal answered the probe
  const auto out = CrLfLines(FormatTriBbs(c, v));
  ASSERT_EQ(out.size(), 18u);
  EXPECT_EQ(out[5], "Y");
  // Both LOCAL rates turn back into 0.
  EXPECT_EQ(out[12], "0");
  EXPECT_EQ(out[13], "0");
}

}  // namespace
}  // namespace dropfiles
