// The PCBoard users file: one 400-byte record per caller, record UserRecordNumber.
// A file without that record reads as a blank record and is never created or
// extended at exit.
#pragma once
#include <string>

#include "context/caller_record.h"
#include "context/carried.h"
#include "dropfiles/drop_file_io.h"
#include "platform/environment.h"

namespace dropfiles {

constexpr size_t kUsersRecord = 400;

// The fields of the record; caller.DropFileType 2 takes only the last-call date.
void ParseUsersRecord(const std::string& record, CallerRecord& caller);
// "yymmdd" to "mm-dd-yy" and back; a blank date stays blank.
std::string LastDateFromField(std::string_view yymmdd);
std::string FieldFromLastDate(std::string_view last_date_on);
// The record as read with the written fields set. One-byte fields take the value
// clamped to 0..255. With DropFileType 2 the comment comes from USERS.SYS.
std::string FormatUsersRecord(const CallerRecord& caller, const CarriedValues& carried);

// Record UserRecordNumber of the users file PCBOARD.DAT named (error 63 for a number
// below 1), or a blank record when the file does not hold it.
void ReadUsersRecord(const DropFileIo& io, int16_t error_line, CallerRecord& caller,
                     CarriedValues& carried);
// The record written back at its place (nothing when it was not read). Its failure is
// returned as UsersFileNotWritten, not thrown: the drop files go back to the BBS first.
DropFileResult WriteUsersRecord(const DropFileIo& io, int16_t error_line,
                                const CallerRecord& caller, const CarriedValues& carried);

}  // namespace dropfiles
