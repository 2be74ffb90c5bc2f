/*
 * Reads one caller's record from the users file, maps its fields to the caller record, and writes
 * it back in place. The raw bytes stay in carried.UsersRecord and serve as the base for the write,
 * so bytes that no field covers come back unchanged. UsersRecordPresent links the two halves: the
 * read sets it once the whole record is in hand, and the write does nothing without it.
 */
#include "dropfiles/users_file.h"

#include <algorithm>

#include "dropfiles/record_fields.h"
#include "dropfiles/text_drop_file.h"
#include "platform/exits.h"
#include "platform/files/files.h"
#include "platform/files/open_file.h"
#include "platform/numbers.h"

namespace dropfiles {

namespace {

uint8_t ClampedByte(int64_t value) {
  // Clamped before the cast, which would otherwise wrap: 300 becomes 255, not 44.
  return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255));
}

// Records count from 1, so record 3 starts at byte 800. A number below 1 would wrap to a huge
// offset; ReadUsersRecord rejects it first.
uint64_t RecordOffset(int16_t number) { return static_cast<uint64_t>(number - 1) * kUsersRecord; }

}  // namespace

std::string LastDateFromField(std::string_view yymmdd) {
  const std::string t = platform::Trim(yymmdd);
  if (t.empty()) return {};
  // "950412" becomes "04-12-95".
  return Mid(t, 3, 2) + "-" + Mid(t, 5, 2) + "-" + Mid(t, 1, 2);
}

std::string FieldFromLastDate(std::string_view last_date_on) {
  if (last_date_on.empty()) return {};
  // Undoes LastDateFromField by position, so it relies on the "mm-dd-yy" shape: "04-12-95" becomes
  // "950412".
  return Right(last_date_on, 2) + Left(last_date_on, 2) + Mid(last_date_on, 4, 2);
}

void ParseUsersRecord(const std::string& record, CallerRecord& caller) {
  using platform::Trim;
  caller.LastDateOn = LastDateFromField(FieldText(record, 87, 6));
  // Of the types, only this one takes the remaining fields from here; for USERS.SYS, ParseUsersSys
  // supplies them.
  if (caller.DropFileType != kPcboardSysType) return;
  caller.City = Trim(FieldText(record, 25, 24));
  caller.DataPhone = Trim(FieldText(record, 61, 13));
  caller.HomePhone = Trim(FieldText(record, 74, 13));
  caller.ExpertText = FieldText(record, 98, 1);
  caller.ProtocolText = FieldText(record, 99, 1);
  caller.SecurityLevel = FieldByte(record, 107);
  caller.TimesOn = FieldInt16(record, 108);
  caller.PageLength = FieldByte(record, 110);
  caller.Uploads = FieldInt16(record, 111);
  caller.Downloads = FieldInt16(record, 113);
}

std::string FormatUsersRecord(const CallerRecord& caller, const CarriedValues& carried) {
  std::string record = carried.UsersRecord;
  PutText(record, 25, 24, caller.City);
  PutText(record, 61, 13, caller.DataPhone);
  PutText(record, 74, 13, caller.HomePhone);
  PutText(record, 87, 6, FieldFromLastDate(caller.LastDateOn));
  if (caller.DropFileType == kUsersSysType)
    PutText(record, 98, 1, caller.ExpertText == "Y" ? "Y" : "N");
  else
    PutText(record, 98, 1, caller.ExpertText);
  PutText(record, 99, 1, caller.ProtocolText);
  PutByte(record, 107, ClampedByte(caller.SecurityLevel));
  PutInt16(record, 108, caller.TimesOn);
  PutByte(record, 110, ClampedByte(caller.PageLength));
  PutInt16(record, 111, caller.Uploads);
  PutInt16(record, 113, caller.Downloads);
  // Field 158 is 31 bytes wide in USERS.SYS but only 30 here, so the text is cut at its NUL and
  // then to 30.
  if (caller.DropFileType == kUsersSysType)
    PutText(record, 123, 30, Left(NulTrimmed(FieldText(carried.UsersSys, 158, 31)), 30));
  return record;
}

void ReadUsersRecord(const DropFileIo& io, int16_t error_line, CallerRecord& caller,
                     CarriedValues& carried) {
  platform::AtErrorLine(error_line, [&] {
    const int16_t number = caller.UserRecordNumber;
    if (number <= 0) platform::ErrorTrap(63);  // "Bad record number"
    // Set before the early returns below, so that later code finds a record of full length even
    // when the file holds none.
    carried.UsersRecord = std::string(kUsersRecord, '\0');
    carried.UsersRecordPresent = false;
    if (carried.UsersFilePath.empty()) return;
    const std::string host = platform::HostPath(io.Paths, carried.UsersFilePath, io.Env);
    platform::RequireRegularFile(host);  // a FIFO has no size to tell it from a short file
    // The file must reach the end of the record; one that stops partway through it counts as not
    // holding it.
    if (platform::FileSize(host) < RecordOffset(number) + kUsersRecord) return;
    carried.UsersRecord = platform::ReadAt(host, RecordOffset(number), kUsersRecord);
    // Comes after the read, so a read that throws leaves the flag false and the write does
    // nothing.
    carried.UsersRecordPresent = true;
    ParseUsersRecord(carried.UsersRecord, caller);
  });
}

DropFileResult WriteUsersRecord(const DropFileIo& io, int16_t error_line,
                                const CallerRecord& caller, const CarriedValues& carried) {
  if (!carried.UsersRecordPresent) return {};  // never create or extend the users file
  const std::string record = FormatUsersRecord(caller, carried);
  try {
    platform::AtErrorLine(error_line, [&] {
      // The place comes from UserRecordNumber again, so that number must not change between read
      // and write, or another caller's record is overwritten.
      platform::WriteAt(platform::HostPath(io.Paths, carried.UsersFilePath, io.Env),
                        RecordOffset(caller.UserRecordNumber), record, false);
    });
  } catch (const platform::TrappedError& e) {
    return {DropFileFailure::UsersFileNotWritten, e.Line, e.Number};
  }
  return {};
}

}  // namespace dropfiles
