// The PCBoard users file: one 400-byte record per caller, record UserRecordNumber.
// A file without that record reads as a blank record and is never created or
// extended at exit.
#pragma once
#include <string>

#include "context/door_context.h"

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

void ReadUsersRecord(DoorContext& d, int16_t error_line);
void WriteUsersRecord(DoorContext& d, int16_t error_line);

}  // namespace dropfiles
