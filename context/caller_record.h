// The one record of caller, connection, terminal, time, sysop-console and BBS data of
// a run. Text fields hold the drop file's bytes as given. Flags are -1 on and 0 off,
// except the two marked at their fields.
#pragma once
#include <cstdint>
#include <string>

namespace dropfiles {

struct CallerRecord {
  // Caller identity
  std::string UserName;
  std::string FirstName;
  std::string LastName;
  std::string Alias;
  std::string City;
  std::string Password;  // carried for the write-back only: never shown, never logged
  std::string HomePhone;
  std::string DataPhone;
  std::string BirthDate;
  int16_t UserRecordNumber = 0;

  // Account
  int32_t SecurityLevel = 0;
  int16_t TimesOn = 0;
  std::string LastDateOn;
  std::string ExpertText;
  std::string ProtocolText;
  int16_t PageLength = 0;
  int32_t Uploads = 0;
  int32_t Downloads = 0;

  // Connection
  std::string BaudText;
  std::string PortRateText;
  int16_t ComPort = 0;
  std::string ComPortText;
  int16_t NodeNumber = 0;
  // Nonzero for an error-correcting connection. On is the reading format's own value: 1
  // from DOOR.SYS, USERINFO.DAT, SFDOORS.DAT, PCBOARD.SYS and USERS.SYS, -1 from
  // CALLINFO.BBS and TRIBBS.SYS. Writers test for their value, the status line for nonzero.
  int16_t ErrorCorrected = 0;
  int16_t LocalMode = 0;  // 1 when there is no remote caller, else 0

  // Terminal
  int16_t AnsiMode = 0;
  int16_t ColorMode = 0;
  std::string GraphicsText;

  // Time
  int16_t MinutesLeft = 0;
  std::string LogonTimeText;
  int16_t LogonMinute = 0;
  int16_t TimeAdjust = 0;
  int16_t MinutesRemaining = 0;
  int16_t MinutesUsed = 0;

  // Sysop console
  int16_t LocalDisplay = 0;
  int16_t PrintToggle = 0;
  int16_t PageToggle = 0;
  int16_t AlarmToggle = 0;
  std::string SysopFlag;

  // BBS and door
  std::string BbsName;
  std::string SysopFirstName;
  std::string SysopLastName;
  std::string SysopName;
  std::string DropFilePath;
  int16_t DropFileType = 0;  // one of the k...Type below
  std::string DoorTitle;
  std::string DoorVersion;
};

// The DropFileType each reader sets (0 until one has). The write-back shows its error
// screen for a type no reader sets, except 5, which it passes over without a word.
constexpr int16_t kPcboardSysType = 1;
constexpr int16_t kUsersSysType = 2;
constexpr int16_t kDoorSysType = 3;
constexpr int16_t kCallInfoType = 4;
constexpr int16_t kUnwrittenType = 5;
constexpr int16_t kDorInfoType = 6;
constexpr int16_t kSfDoorsType = 7;
constexpr int16_t kUserInfoType = 8;
constexpr int16_t kGtUserType = 9;
constexpr int16_t kTriBbsType = 10;
constexpr int16_t kDoor32SysType = 11;

// PCBoard's own drop files, PCBOARD.SYS and USERS.SYS: they carry the sysop flag of the
// status bar and Alt-N / Alt-X.
constexpr bool IsPcboardType(int16_t drop_file_type) {
  return drop_file_type == kPcboardSysType || drop_file_type == kUsersSysType;
}

// Turns -1 into 0 and every other value into -1.
inline void Toggle(int16_t& flag) { flag = (flag == -1) ? 0 : -1; }

}  // namespace dropfiles
