// PCBOARD.SYS with PCBOARD.DAT and the users file, and USERS.SYS: the records are built
// here byte by byte, read through ReadDropFile, changed by the sysop and written back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

#include "drop_test_support.h"
#include "dropfiles/drop_file.h"
#include "dropfiles/pcb_day_number.h"
#include "dropfiles/users_sys.h"
#include "platform/exits.h"

namespace dropfiles {
namespace {

using drop_test::TrapOf;

// Overwrites in place and keeps the record's length as long as the bytes fit; past the end,
// replace would make the record longer.
void Put(std::string& r, size_t at, std::string_view bytes) { r.replace(at, bytes.size(), bytes); }
// Low byte first: 585 is 0x0249 and is stored as 49 02.
void Put16(std::string& r, size_t at, uint16_t v) {
  r[at] = static_cast<char>(v & 0xFF);
  r[at + 1] = static_cast<char>(v >> 8);
}
// Fills a record with a run of 23 changing characters, so that a stray write to a byte no test
// names shows up in the comparison.
std::string Pattern(size_t n, char base) {
  std::string r(n, '\0');
  for (size_t i = 0; i < n; ++i) r[i] = static_cast<char>(base + i % 23);
  return r;
}

// 144 bytes: record 1 and the 16 bytes that newer PCBoard versions add.
std::string PcboardSys(std::string_view rate = "2400 ") {
  std::string r = Pattern(144, '@');
  // Mostly two-character flags, -1 for on and 0 for off, beginning with the local display at
  // offset 0. The blank at offset 8 is the sysop flag, which the reader fills in.
  Put(r, 0, "-1 0-1 0 -1Y");
  Put(r, 13, "9600 ");
  // The rate has to be five characters, offsets 18 to 22, hence the blank after 2400; the user
  // record number follows directly.
  Put(r, 18, rate);
  Put16(r, 23, 2);
  Put(r, 25, "JANE           SECRET      ");
  // Minutes since midnight: 585 is 9 hours 45, the same time as the text at offset 56.
  Put16(r, 52, 585);
  Put16(r, 54, 5);
  Put(r, 56, "09:45");
  Put(r, 80, "  12JANE CALLER              ");
  Put16(r, 109, 45);
  r[111] = 3;
  r[125] = '2';
  return r;
}

// One 400-byte record of the users file. The base character differs from caller to caller, so that
// a record read or written at the wrong place cannot pass for its neighbour.
std::string UsersRecord(char base) {
  std::string r = Pattern(400, base);
  Put(r, 25, "SPRINGFIELD IL          ");
  // Two phone fields of 13 bytes and a date of 6. The reader takes the second phone as HomePhone.
  Put(r, 61, "217-555-0102 217-555-0101 940615");
  Put(r, 98, "NZ940614");
  // A single byte, so the users file cannot hold a security level above 255.
  r[107] = 100;
  Put16(r, 108, 42);
  r[110] = 24;
  Put16(r, 111, 12);
  Put16(r, 113, 34);
  Put(r, 123, "old comment                   ");
  Put(r, 185, "991231");
  return r;
}

std::string PcboardDat(size_t lines, const std::string& users) {
  std::string out;
  for (size_t n = 1; n <= lines; ++n)
    out += (n == 29 ? users : n == 78 ? std::string("-1") : "line " + std::to_string(n)) + "\r\n";
  return out;
}

// A PCBoard node: PCBOARD.SYS and PCBOARD.DAT in C:\PCB\NODE1, the users file in C:\PCB
// with the caller as record 2.
struct PcbBoard : drop_test::BbsDir {
  // The caller's record lies between two others, so a write that is off in either direction
  // damages a neighbour and is noticed.
  std::string Users = UsersRecord('a') + UsersRecord('A') + UsersRecord('0');
  PcbBoard() {
    // Maps drive C: to the temporary directory, so the DOS paths in the configuration and in
    // PCBOARD.DAT resolve below it.
    D.Env.Values["KARVEL_DRIVE_C"] = Dir.Path.string();
    Put("pcb/node1/pcboard.sys", PcboardSys());
    Put("pcb/node1/pcboard.dat", PcboardDat(119, "C:\\PCB\\USERS"));
    // Lower case on disk, while PCBOARD.DAT says USERS: the path taken from that file needs the
    // case-insensitive lookup too.
    Put("pcb/users", Users);
    ConfigureDropFile("PCBOARD.SYS");
  }
  // The door upper-cases the configured path.
  void ConfigureDropFile(const std::string& name) {
    D.Caller.DropFilePath = "C:\\PCB\\NODE1\\" + name;
  }
};

TEST(PcboardSys, RoundTripChangesOnlyTheNamedBytes) {
  PcbBoard b;
  b.D.Read();
  const CallerRecord& c = b.D.Caller;
  EXPECT_EQ(c.DropFileType, 1);
  EXPECT_EQ(c.BaudText, "2400");
  EXPECT_EQ(c.PortRateText, "9600");
  EXPECT_EQ(c.UserName, "JANE CALLER");
  // FixUpCaller has not run, so the first name is the reader's own, taken from the record.
  EXPECT_EQ(c.FirstName, "JANE");
  EXPECT_EQ(c.LocalDisplay, -1);
  EXPECT_EQ(c.PrintToggle, 0);
  EXPECT_EQ(c.ErrorCorrected, 1);
  EXPECT_EQ(c.ColorMode, -1);
  EXPECT_EQ(c.SysopFlag, "X");  // blank at offset 8, PCBOARD.DAT line 78 -1
  EXPECT_EQ(c.UserRecordNumber, 2);
  EXPECT_EQ(c.LogonMinute, 585);
  EXPECT_EQ(c.MinutesLeft, 45);
  EXPECT_EQ(c.NodeNumber, 3);
  EXPECT_EQ(c.ComPort, 2);
  EXPECT_EQ(c.City, "SPRINGFIELD IL");
  EXPECT_EQ(c.HomePhone, "217-555-0101");
  EXPECT_EQ(c.LastDateOn, "06-15-94");
  EXPECT_EQ(c.SecurityLevel, 100);
  EXPECT_EQ(c.TimesOn, 42);

  b.D.Caller.SecurityLevel = 101;
  b.D.Caller.MinutesRemaining = 33;
  b.D.Caller.MinutesUsed = 17;
  b.D.Caller.LocalDisplay = 0;  // F9
  b.D.Write();

  // The expected file starts as the original and gets just the bytes the write may change, so the
  // 16 bytes after record 1 are compared as well.
  std::string want_sys = PcboardSys();
  Put(want_sys, 0, " 0");
  // The X worked out during the read is stored where the blank was.
  want_sys[8] = 'X';
  Put16(want_sys, 54, 17);
  // The number was right-aligned in its four bytes and goes back left-aligned.
  Put(want_sys, 80, "12  ");
  Put16(want_sys, 109, 33);
  EXPECT_EQ(b.File("pcb/node1/pcboard.sys"), want_sys);
  std::string want_users = b.Users;
  // Record 2 starts at offset 400. MinutesRemaining and MinutesUsed were changed as well but go to
  // PCBOARD.SYS, so one byte differs here.
  want_users[400 + 107] = 101;
  EXPECT_EQ(b.File("pcb/users"), want_users);
}

TEST(PcboardSys, OneByteFieldsAreClampedInsteadOfFailing) {
  PcbBoard b;
  b.D.Read();
  // Cut down to a byte, 256 would become 0 and -3 would become 253. The writer has to limit them
  // to 255 and 0 instead.
  b.D.Caller.SecurityLevel = 256;
  b.D.Caller.PageLength = -3;
  b.D.Caller.MinutesRemaining = 20;
  b.D.Write();
  const std::string users = b.File("pcb/users");
  EXPECT_EQ(static_cast<uint8_t>(users[400 + 107]), 255);
  EXPECT_EQ(static_cast<uint8_t>(users[400 + 110]), 0);
  EXPECT_EQ(static_cast<uint8_t>(b.File("pcb/node1/pcboard.sys")[109]), 20);
}

TEST(PcboardSys, UsersFileWithoutTheRecordIsReadBlankAndNeverExtended) {
  struct Case {
    const char* what;
    std::optional<size_t> users_file_bytes;  // none: no users file
  };
  // Record 2 needs the file to reach 800 bytes, so 799 is the largest size at which it is still
  // incomplete.
  constexpr Case kCases[] = {
      {"one byte short of record 2", 799}, {"half a record", 399}, {"no users file", std::nullopt}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    PcbBoard b;
    const std::string users = b.Users.substr(0, c.users_file_bytes.value_or(0));
    if (c.users_file_bytes)
      b.Put("pcb/users", users);
    else
      b.Remove("pcb/users");
    b.D.Read();
    EXPECT_FALSE(b.D.Carried.UsersRecordPresent);
    EXPECT_EQ(b.D.Caller.City, "");
    EXPECT_EQ(b.D.Caller.SecurityLevel, 0);
    // PCBOARD.SYS is still written without a users record; the new minutes at offset 109 prove it.
    b.D.Caller.MinutesRemaining = 30;
    b.D.Write();
    EXPECT_EQ(static_cast<uint8_t>(b.File("pcb/node1/pcboard.sys")[109]), 30);
    EXPECT_EQ(b.Exists("pcb/users"), c.users_file_bytes.has_value());
    // The users file must not be made under the upper-case spelling from PCBOARD.DAT either.
    EXPECT_FALSE(b.Exists("pcb/USERS"));
    if (c.users_file_bytes) {
      EXPECT_EQ(b.File("pcb/users"), users);
    }
  }
}

TEST(PcboardSys, FileFailuresAreTrappedWithTheirNumberAndLine) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; each one spoils a
    // board that is otherwise complete.
    void (*spoil)(PcbBoard&);
    int16_t number, line;
  };
  // The line tells which file failed: 50 for PCBOARD.SYS, 60 for PCBOARD.DAT, 70 for the users
  // file. PCBOARD.DAT with 118 lines is one short of the 119 the reader needs.
  const Case kCases[] = {
      {"PCBOARD.DAT of 118 lines",
       [](PcbBoard& b) { b.Put("pcb/node1/pcboard.dat", PcboardDat(118, "C:\\PCB\\USERS")); }, 62,
       60},
      {"no PCBOARD.DAT", [](PcbBoard& b) { b.Remove("pcb/node1/pcboard.dat"); }, 53, 60},
      {"user record 0",
       [](PcbBoard& b) {
         std::string sys = PcboardSys();
         // User records count from 1, so 0 has no place in the file and must be refused before an
         // offset is worked out.
         Put16(sys, 23, 0);
         b.Put("pcb/node1/pcboard.sys", sys);
       },
       63, 70},
      // A FIFO has no size: it must not pass for a short file, and is never opened to wait.
      {"PCBOARD.SYS a FIFO",
       [](PcbBoard& b) {
         b.Remove("pcb/node1/pcboard.sys");
         // ASSERT_EQ may be used here because the lambda returns nothing; a failure leaves the
         // lambda but not the test.
         ASSERT_EQ(mkfifo((b.Dir / "pcb/node1/pcboard.sys").c_str(), 0644), 0);
       },
       75, 50},
      {"the users file a FIFO",
       [](PcbBoard& b) {
         b.Remove("pcb/users");
         ASSERT_EQ(mkfifo((b.Dir / "pcb/users").c_str(), 0644), 0);
       },
       75, 70},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    PcbBoard b;
    c.spoil(b);
    const auto e = TrapOf([&] { b.D.TryRead(); });
    EXPECT_EQ(e.Number, c.number);
    EXPECT_EQ(e.Line, c.line);
  }
}

TEST(PcboardSys, LocalRate) {
  PcbBoard b;
  b.Put("pcb/node1/pcboard.sys", PcboardSys("Local"));
  b.D.Read();
  // The reader has already made "Local" upper case, and this step turns the text LOCAL into
  // LocalMode.
  FixUpCaller(b.D.Caller);
  EXPECT_EQ(b.D.Caller.BaudText, "LOCAL");
  EXPECT_EQ(b.D.Caller.LocalMode, 1);
}

TEST(PcbDayNumber, DatesAndTheCenturyWindow) {
  struct Case {
    std::string_view field;
    uint16_t want;
  };
  // Years from 80 up belong to 1900 and those below to 2000: 800101 is 80 * 365.25 + 1 = 29221,
  // while 790101 counts 179 years and gives 65380. Blank, empty and all-zero fields mean no date
  // and give 0. In 9913 the month is invalid and the day absent, leaving the 36159 days of the
  // years.
  constexpr Case kCases[] = {{"991231", 36524}, {"940615", 34499}, {"      ", 0},
                             {"000000", 0},     {"800101", 29221}, {"790101", 65380},
                             {"260101", 46022}, {"", 0},           {"9913", 36159}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(PcbDayNumberOfField(c.field), c.want);
  }
}

TEST(PcbDayNumber, A36525DayCenturyAndMonthsWithout29February) {
  struct Case {
    int64_t year, month, day;
    uint16_t want;
  };
  // Days are years since 1900 times 365.25, cut to a whole number, plus the days before the month,
  // with February as 28, plus the day. So 29 February and 1 March 1996 are both 35064 + 60. Months
  // outside 1 to 12 add nothing. The result wraps at 16 bits: 1 March 2100 is 73110 - 65536 =
  // 7574, and 1 January 1899 is -364, stored as 65172.
  constexpr Case kCases[] = {
      {1900, 1, 1, 1},      {1900, 3, 1, 60},     {1996, 2, 29, 35124},  {1996, 3, 1, 35124},
      {2000, 2, 29, 36585}, {2000, 3, 1, 36585},  {2000, 12, 31, 36890}, {2024, 12, 31, 45656},
      {2100, 3, 1, 7574},   {2000, 13, 5, 36530}, {2000, 0, 5, 36530},   {1899, 1, 1, 65172},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
    EXPECT_EQ(PcbDayNumber(c.year, c.month, c.day), c.want);
  }
}

// 1100 bytes: a layout-B record and what a newer PCBoard writes after it.
std::string UsersSys(int16_t version, char mark = 'A') {
  std::string r = Pattern(1100, 'a');
  Put16(r, 0, static_cast<uint16_t>(version));
  // The text fields are padded with NULs to their full width, here 26 bytes, and the reader has to
  // drop the padding. Building them as std::string keeps the NULs, which a plain literal would
  // lose.
  Put(r, 40, std::string("JANE CALLER") + std::string(15, '\0'));
  Put(r, 66, std::string("SPRINGFIELD IL  ") + std::string(9, '\0'));
  Put(r, 91, std::string("SECRET") + std::string(7, '\0'));
  Put(r, 104, "217-555-0102  217-555-0101  ");
  r[140] = 1;
  r[141] = 'Z';
  // The security level has 16 bits here, so 300 fits, unlike in the users file.
  Put16(r, 145, 300);
  Put16(r, 147, 42);
  r[149] = 24;
  Put16(r, 150, 12);
  Put16(r, 152, 34);
  Put(r, 158, std::string("Likes puzzles") + std::string(18, '\0'));
  Put16(r, 220, 30);
  // This byte tells whether an alias follows. With its 26 bytes the alias ends at offset 285, the
  // length of a layout-B record.
  r[258] = mark;
  Put(r, 259, std::string("janec") + std::string(21, '\0'));
  return r;
}

// The base constructor runs first and supplies the complete PCBoard node, then the configured drop
// file is changed to USERS.SYS.
struct UsersSysBoard : PcbBoard {
  explicit UsersSysBoard(int16_t version, char mark = 'A') {
    Put("pcb/node1/users.sys", UsersSys(version, mark));
    ConfigureDropFile("USERS.SYS");
  }
};

TEST(UsersSys, LayoutBRoundTrip) {
  UsersSysBoard b(1500);
  b.D.Read();
  CallerRecord& c = b.D.Caller;
  EXPECT_EQ(c.DropFileType, 2);
  EXPECT_EQ(c.UserName, "JANE CALLER");
  EXPECT_EQ(c.City, "SPRINGFIELD IL");
  EXPECT_EQ(c.Password, "SECRET");
  EXPECT_EQ(c.ExpertText, "Y");
  EXPECT_EQ(c.SecurityLevel, 300);
  EXPECT_EQ(c.Alias, "janec");
  EXPECT_EQ(c.LastDateOn, "06-15-94");  // from the users file
  EXPECT_EQ(b.D.Carried.UsedTodayMinutes, 30);

  c.TimeAdjust = -10;  // the sysop gave 10 minutes
  c.MinutesRemaining = 33;
  c.MinutesUsed = 17;
  b.D.Write();

  std::string want = UsersSys(1500);
  // Byte 39 is set on write-back, and the time at offset 134 is that of the run's clock, not the
  // caller's logon at 09:45.
  want[39] = 1;
  Put(want, 134, "10:00 ");
  // 30 minutes used today plus the adjustment of -10.
  Put16(want, 220, 20);
  // The day number of 991231, the date at offset 185 of the users record: 36159 days for 99 years
  // plus 365.
  Put16(want, 222, 36524);
  // The alias is unchanged, but its padding goes back as blanks instead of NULs.
  Put(want, 259, "janec                     ");
  EXPECT_EQ(b.File("pcb/node1/users.sys"), want);

  std::string users = b.Users;
  std::string rec = users.substr(400, 400);
  Put(rec, 25, "SPRINGFIELD IL          ");
  // The caller's expert setting comes from USERS.SYS and replaces the N in the users record, just
  // as the comment below replaces the old one.
  Put(rec, 98, "Y");
  rec[107] = static_cast<char>(255);  // 300 clamped
  Put(rec, 123, "Likes puzzles                 ");
  users.replace(400, 400, rec);
  EXPECT_EQ(b.File("pcb/users"), users);

  std::string sys = PcboardSys();
  sys[8] = 'X';
  Put16(sys, 54, 17);
  Put16(sys, 109, 33);
  EXPECT_EQ(b.File("pcb/node1/pcboard.sys"), sys);  // offset 80 untouched for USERS.SYS
}

TEST(UsersSys, VersionChoosesTheLayout) {
  struct Case {
    int16_t version;
    char mark;
    const char* alias;
    size_t written;
  };
  // The version is a signed number: -1 is below 1500 and gets the short layout of 258 bytes,
  // although its bytes would be 65535 unsigned. A mark of '0' keeps the long layout but empties
  // the alias.
  constexpr Case kCases[] = {{1499, 'A', "", 258},
                             {1500, 'A', "janec", 285},
                             {-1, 'A', "", 258},
                             {32767, 'A', "janec", 285},
                             {1500, '0', "", 285}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.version);
    UsersSysBoard b(k.version, k.mark);
    b.D.Read();
    EXPECT_EQ(b.D.Caller.Alias, k.alias);
    EXPECT_EQ(b.D.Carried.UsersSys.size(), k.written);
    b.D.Write();
    const std::string after = b.File("pcb/node1/users.sys");
    const std::string before = UsersSys(k.version, k.mark);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(k.written), before.substr(k.written));  // nothing past the record
    // The 27 bytes are the mark and the alias. In the long layout they differ even for an
    // unchanged alias, because of the blank padding; in the short one they must stay as they were.
    EXPECT_EQ(after.substr(258, 27) == before.substr(258, 27), k.written == 258);
    if (k.mark == '0') {
      EXPECT_EQ(after.substr(259, 26), std::string(26, ' '));
    }
  }
}

// Both PCBoard drop files beside each other: each is checked before it is read.
TEST(PcbDropFiles, AMissingDropFileIsReportedWithItsReadersLineAndNotMade) {
  struct Case {
    std::string configured, on_disk;
    int16_t line;
  };
  const Case kCases[] = {{"PCBOARD.SYS", "pcboard.sys", 50}, {"USERS.SYS", "users.sys", 110}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.configured);
    UsersSysBoard b(1500);
    b.ConfigureDropFile(c.configured);
    b.Remove("pcb/node1/" + c.on_disk);
    const DropFileResult read = b.D.TryRead();
    EXPECT_EQ(read.Failure, DropFileFailure::FileMissing);
    EXPECT_EQ(read.ErrorLine, c.line);
    // Opening a file for reading and writing may create it, so the reader has to check first.
    EXPECT_FALSE(b.Exists("pcb/node1/" + c.on_disk));
  }
}

// PCBOARD.SYS is read first for both; a short record or no rate stops the reading there.
TEST(PcbDropFiles, ShortPcboardSysOrEmptyRateIsReadNoFurther) {
  struct Case {
    const char* what;
    std::string configured;
    std::optional<std::string> pcboard_sys;  // none: no such file
    DropFileFailure want;
  };
  // Record 1 is 128 bytes, so 127 is just too short. With USERS.SYS configured, an absent
  // PCBOARD.SYS is reported as short and not as missing, since the configured file itself is
  // there.
  const Case kCases[] = {
      {"127 bytes", "PCBOARD.SYS", PcboardSys().substr(0, 127), DropFileFailure::PcboardSysShort},
      {"blank rate", "PCBOARD.SYS", PcboardSys("     "), DropFileFailure::NoConnectRate},
      {"USERS.SYS, PCBOARD.SYS empty", "USERS.SYS", "", DropFileFailure::PcboardSysShort},
      {"USERS.SYS, no PCBOARD.SYS", "USERS.SYS", std::nullopt, DropFileFailure::PcboardSysShort},
      {"USERS.SYS, blank rate", "USERS.SYS", PcboardSys("     "), DropFileFailure::NoConnectRate},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    UsersSysBoard b(1500);
    b.ConfigureDropFile(c.configured);
    if (c.pcboard_sys)
      b.Put("pcb/node1/pcboard.sys", *c.pcboard_sys);
    else
      b.Remove("pcb/node1/pcboard.sys");
    EXPECT_EQ(b.D.TryRead().Failure, c.want);
    EXPECT_TRUE(b.D.Carried.UsersFilePath.empty());  // PCBOARD.DAT was not read
    // USERS.SYS is on disk and whole in these cases, so an empty buffer shows that the reading
    // stopped before it.
    EXPECT_TRUE(b.D.Carried.UsersSys.empty());
    EXPECT_EQ(b.Exists("pcb/node1/pcboard.sys"), c.pcboard_sys.has_value());
    if (c.pcboard_sys) {
      EXPECT_EQ(b.File("pcb/node1/pcboard.sys"), *c.pcboard_sys);
    }
  }
}

// The users file gone between the read and the write-back: both drop files still go
// back to the BBS, and the users file's failure is reported apart, with its own line.
TEST(PcbDropFiles, AUsersFileGoneDuringTheCallCostsOnlyItsOwnRecord) {
  struct Case {
    const char* configured;
    int16_t line;
  };
  constexpr Case kCases[] = {{"PCBOARD.SYS", 9921}, {"USERS.SYS", 9924}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.configured);
    UsersSysBoard b(1500);
    b.ConfigureDropFile(c.configured);
    b.D.Read();
    // Removed after a good read, so the write-back still believes that record 2 exists and finds
    // the file gone.
    b.Remove("pcb/users");
    b.D.Caller.MinutesRemaining = 33;
    // TryWrite returns this failure as a result and does not raise it, which lets the remaining
    // files be finished first.
    const DropFileResult written = b.D.TryWrite();
    EXPECT_EQ(written.Failure, DropFileFailure::UsersFileNotWritten);
    EXPECT_EQ(written.ErrorNumber, 53);
    EXPECT_EQ(written.ErrorLine, c.line);
    // The new minutes have reached PCBOARD.SYS in spite of the failure.
    EXPECT_EQ(static_cast<uint8_t>(b.File("pcb/node1/pcboard.sys")[109]), 33);
    if (std::string_view(c.configured) == "USERS.SYS") {
      EXPECT_EQ(b.File("pcb/node1/users.sys")[39], 1);  // written back too
    }
    EXPECT_FALSE(b.Exists("pcb/users"));
  }
}

}  // namespace
}  // namespace dropfiles
