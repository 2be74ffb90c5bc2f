#include "dropfiles/door_sys.h"

#include <gtest/gtest.h>

#include "drop_test_support.h"

namespace dropfiles {
namespace {

using drop_test::At10;
using drop_test::CrLfLines;

// The two halves of one parsed file, kept together because writing it back takes both.
struct Parsed {
  CallerRecord Caller;
  CarriedValues Carried;
};

Parsed Parse(const std::string& bytes) {
  Parsed p;
  // At10 supplies the door's start time, 10:00, which stands in when the file has no usable logon
  // time.
  ParseDoorSys(TakeLines(bytes, kDoorSysLines, true), At10(), p.Caller, p.Carried);
  return p;
}

std::string Lines(std::initializer_list<std::string> lines, const char* eol = "\r\n") {
  std::string out;
  // The line end follows the last line too, so the text never stops in the middle of a line.
  for (const auto& l : lines) out += l + eol;
  return out;
}

// A DOOR.SYS of n lines: line k holds "k", line 1 a port and the given overrides.
std::string Numbered(size_t n, std::map<size_t, std::string> set = {}) {
  std::string out;
  for (size_t k = 1; k <= n; ++k) {
    std::string v = std::to_string(k);
    if (k == 1) v = "COM1:";
    if (set.count(k)) v = set[k];
    out += v + "\r\n";
  }
  return out;
}

TEST(DoorSys, RoundTripWithSysopChangesIsByteExact) {
  Parsed p = Parse(drop_test::Fixture("door_sys.in"));
  EXPECT_EQ(p.Caller.DropFileType, 3);
  EXPECT_EQ(p.Caller.UserName, "Jane Caller");
  EXPECT_EQ(p.Caller.ComPort, 2);
  EXPECT_EQ(p.Caller.BaudText, "38400");
  EXPECT_EQ(p.Caller.LocalDisplay, 0);  // lower-case y is off
  EXPECT_EQ(p.Caller.PageToggle, -1);
  EXPECT_EQ(p.Caller.ColorMode, -1);
  EXPECT_EQ(p.Caller.LastDateOn, "06-15-94");
  EXPECT_EQ(p.Caller.Alias, "janec");
  EXPECT_EQ(p.Caller.ErrorCorrected, 1);
  // 585 minutes after midnight is 09:45.
  EXPECT_EQ(p.Caller.LogonMinute, 585);
  EXPECT_EQ(p.Caller.MinutesLeft, 45);
  // The sysop raises the level; the last status refresh came 12 minutes in.
  p.Caller.SecurityLevel += 1;
  // 45 minutes at logon less the 12 used.
  p.Caller.MinutesRemaining = 33;
  // The comparison covers the whole text, so line ends and untouched fields must match to the byte
  // as well.
  EXPECT_EQ(FormatDoorSys(p.Caller, p.Carried), drop_test::Fixture("door_sys.out"));
}

TEST(DoorSys, LocalInAnyCaseAndPortsOutOfRangeMakeALocalCall) {
  struct Case {
    std::string line1;
    std::string want_port_text;
  };
  // The word LOCAL is written back as COM0:, while a port out of range keeps its own text although
  // ComPort becomes 0.
  const Case kCases[] = {
      {"LOCAL", "COM0:"}, {"local", "COM0:"}, {"COM16:", "COM16:"}, {"COM0:", "COM0:"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line1);
    Parsed p = Parse(Numbered(52, {{1, c.line1}, {2, "2400"}}));
    EXPECT_EQ(p.Caller.ComPort, 0);
    // The record says LOCAL although the file said 2400, so the rate line has to be carried
    // separately to be written back unchanged.
    EXPECT_EQ(p.Caller.BaudText, "LOCAL");
    EXPECT_EQ(p.Caller.LocalMode, 1);
    const auto out = CrLfLines(FormatDoorSys(p.Caller, p.Carried));
    EXPECT_EQ(out[0], c.want_port_text);
    EXPECT_EQ(out[1], "2400");  // the rate line as read
  }
  EXPECT_EQ(Parse(Numbered(52, {{1, "COM4"}})).Caller.ComPort, 4);  // no colon
}

TEST(DoorSys, LengthOfTheWrittenFile) {
  struct Case {
    const char* what;
    std::string in;
    size_t want;
  };
  const Case kCases[] = {
      {"31 lines", Numbered(31), 32},
      {"33 empty, 34 not, 34 lines read", Numbered(34, {{33, ""}}), 32},
      {"33 set, 34 empty, 34 lines read", Numbered(34, {{34, ""}}), 33},
      {"34 lines", Numbered(34), 52},
      {"52 lines, 33 and 34 empty", Numbered(52, {{33, ""}, {34, ""}}), 52},
      {"36 lines, 33 empty", Numbered(36, {{33, ""}}), 52},
      {"200 lines", Numbered(200), 52},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Parsed p = Parse(c.in);
    const auto out = CrLfLines(FormatDoorSys(p.Caller, p.Carried));
    EXPECT_EQ(out.size(), c.want);
    if (p.Carried.LinesRead == 52) {  // lines 35 to 52 come back as read
      EXPECT_EQ(out[34], "35");
      EXPECT_EQ(out[51], "52");
    }
  }
}

TEST(DoorSys, CarriedNumbersKeepValuesBeyond32Bits) {
  // 70000 and 40000 do not fit a signed 16-bit number, and 6000000000 and -5000000000 do not fit
  // 32 bits, so a narrower type anywhere on the way would change the text.
  Parsed p =
      Parse(Numbered(52, {{3, "70000"}, {31, "6000000000"}, {46, "-5000000000"}, {51, "40000"}}));
  const auto out = CrLfLines(FormatDoorSys(p.Caller, p.Carried));
  EXPECT_EQ(out[2], "70000");
  EXPECT_EQ(out[30], "6000000000");
  EXPECT_EQ(out[45], "-5000000000");
  EXPECT_EQ(out[50], "40000");
}

TEST(DoorSys, ShortFileReadsAsEmptyLinesAndTakesTheLogonTimeFromTheClock) {
  // Two lines ended by a bare LF: that line end is accepted, and the missing lines count as empty.
  Parsed p = Parse(Lines({"COM1:", "9600"}, "\n"));
  EXPECT_EQ(p.Caller.ComPort, 1);
  EXPECT_EQ(p.Caller.UserName, "");
  EXPECT_EQ(p.Caller.LogonTimeText, "10:00");
  // 10 * 60, from the clock that Parse passes in.
  EXPECT_EQ(p.Caller.LogonMinute, 600);
  const auto out = CrLfLines(FormatDoorSys(p.Caller, p.Carried));
  ASSERT_EQ(out.size(), 32u);
  EXPECT_EQ(out[16], "");  // an empty line 17 stays empty, not "--"
  EXPECT_EQ(out[2], "0");
}

// The files real BBS packages wrote, read as each package meant.
TEST(DoorSys, RealWorldFiles) {
  struct Case {
    const char* file;
    int16_t port;
    int16_t local;
    const char* name;
    int16_t minutes;
    int16_t logon;  // -1: the door's start (10:00)
    size_t written;
  };
  // Logon minutes come from the file where it has a usable time, such as 1019 for 16:59. Zero is a
  // real value, midnight, which is why the table marks the fallback with -1.
  const Case kCases[] = {
      {"real-ademko-EDandD", 0, 1, "John Stephenson", 1440, 600, 52},
      {"real-castellotti-cycon-odyssey", 0, 1, "CORPORAL CLEGG", 32756, 1019, 52},
      {"real-dextercf-demoscene-mystic", 1, 0, "Dexter Cellfish", 999, 0, 52},
      {"real-greenm01-esterian_conquest-malformed", 1, 0, "Y", 1, -1, 52},
      {"real-slatteryjim-roo-31line", 4, 0, "Frank Boyd", 998, 600, 32},
      {"real-stevet11-space-ace-mixed-eol", 0, 1, "BEAN ZILLA", 452, 600, 52},
      {"real-verta1878-OpenOLMS-remoteaccess", 0, 1, "Pete Rocca", 599, 885, 52},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    Parsed p = Parse(drop_test::RealWorld(std::string("DOOR.SYS/") + c.file + "/DOOR.SYS"));
    EXPECT_EQ(p.Caller.ComPort, c.port);
    EXPECT_EQ(p.Caller.LocalMode, c.local);
    EXPECT_EQ(p.Caller.UserName, c.name);
    EXPECT_EQ(p.Caller.MinutesLeft, c.minutes);
    EXPECT_EQ(p.Caller.LogonMinute, c.logon == -1 ? 600 : c.logon);
    const std::string out = FormatDoorSys(p.Caller, p.Carried);
    // Without this check the comparison of counts below would also pass on text with no line ends
    // at all.
    EXPECT_EQ(out.find('\r', 0) != std::string::npos, true);
    EXPECT_EQ(CrLfLines(out).size(), c.written);
    // As many CRs as LFs, even for the input that mixes its line ends.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\r'), std::count(out.begin(), out.end(), '\n'));
  }
  Parsed ra = Parse(drop_test::RealWorld("DOOR.SYS/real-verta1878-OpenOLMS-remoteaccess/DOOR.SYS"));
  // The highest unsigned 16-bit value must not turn into -1.
  EXPECT_EQ(ra.Caller.SecurityLevel, 65535);
  // The run of spaces inside the city is kept, not squeezed.
  EXPECT_EQ(ra.Caller.City, "London             ON CAN");
  const auto out = CrLfLines(FormatDoorSys(ra.Caller, ra.Carried));
  EXPECT_EQ(out[32], "E:\\RA\\MSGBASE\\");
  EXPECT_EQ(out[48], "64450");
  EXPECT_EQ(out[49], "(Old:100/8/10000/974/65000)");
}

}  // namespace
}  // namespace dropfiles
