/*
 * Reads and writes USERS.SYS together with the PCBoard files it depends on. The read goes through
 * PCBOARD.SYS, PCBOARD.DAT and the users file before USERS.SYS itself, each step adding to the
 * same caller record and CarriedValues. The write starts from the raw bytes kept in
 * carried.UsersSys and sets selected fields over them, so it must follow a successful read.
 */
#include "dropfiles/users_sys.h"

#include <algorithm>

#include "context/error_lines.h"
#include "dropfiles/drop_file_io.h"
#include "dropfiles/pcb_day_number.h"
#include "dropfiles/pcboard_dat.h"
#include "dropfiles/pcboard_sys.h"
#include "dropfiles/record_fields.h"
#include "dropfiles/text_drop_file.h"
#include "dropfiles/users_file.h"
#include "platform/exits.h"
#include "platform/files/files.h"
#include "platform/numbers.h"

namespace dropfiles {

size_t UsersSysLength(int16_t version) {
  return version >= 1500 ? kUsersSysLayoutB : kUsersSysLayoutA;
}

std::string PcboardSysBeside(const std::string& users_sys_path) {
  // Cuts off the nine characters of "USERS.SYS" and keeps the directory with its separator:
  // "C:\PCB\USERS.SYS" gives "C:\PCB\PCBOARD.SYS". A shorter path gives the bare name.
  return Left(users_sys_path, users_sys_path.size() >= 9 ? users_sys_path.size() - 9 : 0) +
         "PCBOARD.SYS";
}

void ParseUsersSys(const std::string& record, CallerRecord& caller, CarriedValues& carried) {
  using platform::Trim;
  carried.UsersSys = record;
  caller.UserName = NulTrimmed(FieldText(record, 40, 26));
  caller.City = NulTrimmed(FieldText(record, 66, 25));
  caller.Password = NulTrimmed(FieldText(record, 91, 13));
  caller.DataPhone = Trim(FieldText(record, 104, 14));
  caller.HomePhone = Trim(FieldText(record, 118, 14));
  // The byte 1 becomes "Y" and any other value "N", the form FormatUsersRecord expects for this
  // type.
  caller.ExpertText.assign(1, FieldByte(record, 140) == 1 ? 'Y' : 'N');
  caller.ProtocolText = FieldText(record, 141, 1);
  caller.SecurityLevel = FieldInt16(record, 145);
  caller.TimesOn = FieldInt16(record, 147);
  caller.PageLength = FieldByte(record, 149);
  caller.Uploads = FieldInt16(record, 150);
  caller.Downloads = FieldInt16(record, 152);
  carried.UsedTodayMinutes = FieldInt16(record, 220);
  caller.Alias.clear();
  // Layout A ends at byte 258, so the size test must come before any look at the alias. The alias
  // stays empty when byte 258 is "0".
  if (record.size() >= kUsersSysLayoutB && FieldText(record, 258, 1) != "0")
    caller.Alias = NulTrimmed(FieldText(record, 259, 26));
}

std::string FormatUsersSys(const CallerRecord& caller, const CarriedValues& carried,
                           const platform::LocalTime& now) {
  std::string record = carried.UsersSys;
  PutByte(record, 39, 1);
  PutText(record, 134, 6, platform::TimeOfDayText(now) + " ");
  PutText(record, 141, 1, caller.ProtocolText);
  PutInt16(record, 145, caller.SecurityLevel);
  PutByte(record, 149, static_cast<uint8_t>(std::clamp<int64_t>(caller.PageLength, 0, 255)));
  PutInt16(record, 150, caller.Uploads);
  PutInt16(record, 152, caller.Downloads);
  // Uses the minutes kept at parse time, not the field in record, so formatting twice does not add
  // TimeAdjust twice: 30 used and -5 adjusted give 25 each time.
  PutInt16(record, 220, int64_t{caller.TimeAdjust} + carried.UsedTodayMinutes);
  // This date comes from the users-file record, not from USERS.SYS; without such a record the
  // field is all NUL bytes.
  PutInt16(record, 222, PcbDayNumberOfField(FieldText(carried.UsersRecord, 185, 6)));
  if (record.size() >= kUsersSysLayoutB) PutText(record, 259, 26, caller.Alias);
  return record;
}

DropFileResult ReadUsersSys(const DropFileIo& io, CallerRecord& caller, CarriedValues& carried) {
  // Set before the other reads because ParseUsersRecord branches on it and takes just the
  // last-call date for this type.
  caller.DropFileType = kUsersSysType;
  const std::string& path = caller.DropFilePath;
  const DropFileResult pcboard = ReadPcboardSysRecord(io, PcboardSysBeside(path),
                                                      lines::kUsersSysPcboardRead, caller, carried);
  if (pcboard.Failure != DropFileFailure::None) return pcboard;
  // Must come before ReadUsersRecord, which needs the users file path that PCBOARD.DAT names.
  ReadPcboardDat(io, caller, carried);
  ReadUsersRecord(io, lines::kUsersSysUsersFileRead, caller, carried);

  if (const DropFileResult check = CheckDropFile(io, path, lines::kUsersSysRead);
      check.Failure != DropFileFailure::None)
    return check;
  const std::string host = platform::HostPath(io.Paths, path, io.Env);
  // The first read is long enough for layout A and holds the version, which decides whether the
  // longer layout B is read instead.
  std::string record = platform::AtErrorLine(
      lines::kUsersSysRead, [&] { return platform::ReadAt(host, 0, kUsersSysLayoutA); });
  if (UsersSysLength(FieldInt16(record, 0)) == kUsersSysLayoutB) {
    record = platform::AtErrorLine(lines::kUsersSysLayoutBRead,
                                   [&] { return platform::ReadAt(host, 0, kUsersSysLayoutB); });
  }
  // Parsed last, so its fields replace what the earlier files put in the same places.
  ParseUsersSys(record, caller, carried);
  return {};
}

DropFileResult WriteUsersSys(const DropFileIo& io, const CallerRecord& caller,
                             const CarriedValues& carried) {
  // The result is held until the end: a users-file failure must not keep the two drop files below
  // from being written.
  const DropFileResult users = WriteUsersRecord(io, lines::kUsersSysPcboardWrite, caller, carried);
  WritePcboardSysRecord(io, PcboardSysBeside(caller.DropFilePath),
                        lines::kUsersSysPcboardRecordWrite, caller, carried);
  const std::string record = FormatUsersSys(caller, carried, io.Now);
  // The length kept from the read tells the layout, so the error line matches the form being
  // written.
  const int16_t line =
      record.size() >= kUsersSysLayoutB ? lines::kUsersSysLayoutBWrite : lines::kUsersSysWrite;
  platform::AtErrorLine(line, [&] {
    platform::WriteAt(platform::HostPath(io.Paths, caller.DropFilePath, io.Env), 0, record, false);
  });
  return users;
}

}  // namespace dropfiles
