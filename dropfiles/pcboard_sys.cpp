/*
 * Reads and writes the 128-byte PCBOARD.SYS record, along with PCBOARD.DAT and the users file.
 * Reading keeps the raw record in carried.PcboardSys and parses it into the caller; writing starts
 * from those kept bytes and replaces only some fields, so a read must come first. The two record
 * functions take the path and the ErrorLine as arguments, which lets USERS.SYS use them for the
 * file beside it.
 */
#include "dropfiles/pcboard_sys.h"

#include "context/error_lines.h"
#include "dropfiles/drop_file_io.h"
#include "dropfiles/pcboard_dat.h"
#include "dropfiles/record_fields.h"
#include "dropfiles/text_drop_file.h"
#include "dropfiles/users_file.h"
#include "platform/exits.h"
#include "platform/files/files.h"
#include "platform/files/open_file.h"
#include "platform/numbers.h"

namespace dropfiles {

namespace {

// Only the exact text -1 counts as set; blanks, 0 and 1 all read as 0.
int16_t FlagField(const std::string& record, size_t offset) {
  return FieldText(record, offset, 2) == "-1" ? -1 : 0;
}

// The blank before 0 keeps both texts as wide as the two-byte field.
std::string FlagText(int16_t flag) { return flag == -1 ? "-1" : " 0"; }

}  // namespace

void ParsePcboardSys(const std::string& record, CallerRecord& caller) {
  using platform::Trim;
  // For USERS.SYS the password, the minutes used and the user name stay as the caller holds them.
  const bool full = caller.DropFileType == kPcboardSysType;
  caller.PortRateText = Trim(FieldText(record, 13, 5));
  // Upper case, so that FixUpCaller's exact test for LOCAL holds for Local as well.
  caller.BaudText = platform::UpperCase(Trim(FieldText(record, 18, 5)));
  caller.LocalDisplay = FlagField(record, 0);
  caller.PrintToggle = FlagField(record, 2);
  caller.PageToggle = FlagField(record, 4);
  caller.AlarmToggle = FlagField(record, 6);
  caller.SysopFlag = Trim(FieldText(record, 8, 1));
  caller.ErrorCorrected = FieldText(record, 9, 2) == "-1" ? 1 : 0;
  const bool graphics = FieldText(record, 11, 1) == "Y";
  caller.GraphicsText.assign(1, graphics ? 'Y' : 'N');
  caller.ColorMode = graphics ? -1 : 0;
  caller.UserRecordNumber = FieldInt16(record, 23);
  caller.FirstName = Trim(FieldText(record, 25, 15));
  if (full) caller.Password = Trim(FieldText(record, 40, 12));
  caller.LogonMinute = FieldInt16(record, 52);
  if (full) caller.MinutesUsed = FieldInt16(record, 54);
  caller.LogonTimeText = FieldText(record, 56, 5);
  if (full) caller.UserName = Trim(FieldText(record, 84, 25));
  caller.MinutesLeft = FieldInt16(record, 109);
  caller.NodeNumber = FieldByte(record, 111);
  caller.ComPort = platform::ReadInt16(FieldText(record, 125, 1));
}

std::string FormatPcboardSys(const CallerRecord& caller, const CarriedValues& carried) {
  // The kept record also sets the length: PutText and PutInt16 write nothing beyond its end, so an
  // empty one would stay empty.
  std::string record = carried.PcboardSys;
  PutText(record, 0, 2, FlagText(caller.LocalDisplay));
  PutText(record, 2, 2, FlagText(caller.PrintToggle));
  PutText(record, 4, 2, FlagText(caller.PageToggle));
  PutText(record, 6, 2, FlagText(caller.AlarmToggle));
  PutText(record, 8, 1, caller.SysopFlag.empty() ? " " : caller.SysopFlag);
  PutText(record, 11, 1, caller.GraphicsText);
  PutInt16(record, 54, caller.MinutesUsed);
  // Moves the text in these four bytes to the left: blanks in front are cut and the end is filled,
  // so " 12 " becomes "12  ".
  if (caller.DropFileType == kPcboardSysType)
    PutText(record, 80, 4, platform::Trim(FieldText(carried.PcboardSys, 80, 4)));
  // MinutesRemaining goes to the offset that MinutesLeft was read from; the two are separate
  // fields of the caller.
  PutInt16(record, 109, caller.MinutesRemaining);
  return record;
}

DropFileResult ReadPcboardSysRecord(const DropFileIo& io, const std::string& dos_path,
                                    int16_t error_line, CallerRecord& caller,
                                    CarriedValues& carried) {
  const std::string host = platform::HostPath(io.Paths, dos_path, io.Env);
  // A file of 127 bytes is short; 128 or more passes, and only the first 128 are read.
  const bool whole = platform::AtErrorLine(error_line, [&] {
    platform::RequireRegularFile(host);  // a FIFO has no size to tell it from a short file
    return platform::FileSize(host) >= kPcboardSysRecord;
  });
  if (!whole) return {DropFileFailure::PcboardSysShort};
  carried.PcboardSys = platform::AtErrorLine(
      error_line, [&] { return platform::ReadAt(host, 0, kPcboardSysRecord); });
  ParsePcboardSys(carried.PcboardSys, caller);
  // The caller and carried.PcboardSys are already filled when this failure is returned.
  if (caller.BaudText.empty()) return {DropFileFailure::NoConnectRate};
  return {};
}

void WritePcboardSysRecord(const DropFileIo& io, const std::string& dos_path, int16_t error_line,
                           const CallerRecord& caller, const CarriedValues& carried) {
  const std::string record = FormatPcboardSys(caller, carried);
  platform::AtErrorLine(error_line, [&] {
    platform::WriteAt(platform::HostPath(io.Paths, dos_path, io.Env), 0, record, false);
  });
}

DropFileResult ReadPcboardSys(const DropFileIo& io, CallerRecord& caller, CarriedValues& carried) {
  // Set first, because ParsePcboardSys chooses its fields by it and PcboardDatPath its file name.
  caller.DropFileType = kPcboardSysType;
  const std::string& path = caller.DropFilePath;
  if (const DropFileResult check = CheckDropFile(io, path, lines::kPcboardSysRead);
      check.Failure != DropFileFailure::None)
    return check;
  const DropFileResult record =
      ReadPcboardSysRecord(io, path, lines::kPcboardSysRead, caller, carried);
  if (record.Failure != DropFileFailure::None) return record;
  // Comes after the record, whose SysopFlag it fills only when empty, and before the users record,
  // because it sets carried.UsersFilePath.
  ReadPcboardDat(io, caller, carried);
  ReadUsersRecord(io, lines::kUsersFileRead, caller, carried);
  return {};
}

DropFileResult WritePcboardSys(const DropFileIo& io, const CallerRecord& caller,
                               const CarriedValues& carried) {
  // The result is held until the record is written; an error thrown by that second write leaves
  // the function at once and takes the place of this result.
  const DropFileResult users = WriteUsersRecord(io, lines::kPcboardSysWrite, caller, carried);
  WritePcboardSysRecord(io, caller.DropFilePath, lines::kPcboardSysWrite, caller, carried);
  return users;
}

}  // namespace dropfiles
