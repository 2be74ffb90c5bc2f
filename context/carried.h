// Values a drop-file format only carries from its reader to its writer: lines the
// door does not interpret and the bytes of the binary records. Numbers are held as
// 64-bit so that every value a BBS writes comes back as it was.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace dropfiles {

struct CarriedValues {
  std::vector<std::string> Lines;   // the text format's lines as read (1-based: Lines[n-1])
  size_t LinesRead = 0;             // how many lines the file really had
  std::string PcboardSys;           // PCBOARD.SYS record 1 as read (128 bytes or more)
  std::string UsersRecord;          // the users-file record as read (400 bytes)
  bool UsersRecordPresent = false;  // the users file held the record at start
  std::string UsersFilePath;        // from PCBOARD.DAT line 29
  std::string UsersSys;             // USERS.SYS record 1 as read
  int16_t UsedTodayMinutes = 0;     // USERS.SYS offset 220
  std::string Door32Software;       // DOOR32.SYS line 4
  int64_t Door32CommType = 0;       // DOOR32.SYS line 1
  int64_t Door32Handle = -1;        // DOOR32.SYS line 2
};

}  // namespace dropfiles
