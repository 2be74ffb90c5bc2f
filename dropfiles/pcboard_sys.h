// PCBOARD.SYS: the 128-byte record 1 that PCBoard leaves for a door (DropFileType 1,
// and the connection half of USERS.SYS, DropFileType 2). Bytes past the record are
// never touched.
#pragma once
#include <string>

#include "context/caller_record.h"
#include "context/carried.h"
#include "dropfiles/drop_file_io.h"

namespace dropfiles {

constexpr size_t kPcboardSysRecord = 128;

// The PCBOARD.SYS fields of the record; caller.DropFileType (1 or 2) says which.
void ParsePcboardSys(const std::string& record, CallerRecord& caller);
// The record as read with the written fields set from the caller.
std::string FormatPcboardSys(const CallerRecord& caller, const CarriedValues& carried);

DropFileResult ReadPcboardSys(const DropFileIo& io, CallerRecord& caller, CarriedValues& carried);
// The users-file record, then PCBOARD.SYS whatever became of the users file; the users
// file's own failure comes back as UsersFileNotWritten.
DropFileResult WritePcboardSys(const DropFileIo& io, const CallerRecord& caller,
                               const CarriedValues& carried);

// Shared with USERS.SYS: record 1 of the PCBOARD.SYS at dos_path into carried.PcboardSys
// and the caller. A file shorter than a record is PcboardSysShort, an empty connect
// rate NoConnectRate.
DropFileResult ReadPcboardSysRecord(const DropFileIo& io, const std::string& dos_path,
                                    int16_t error_line, CallerRecord& caller,
                                    CarriedValues& carried);
void WritePcboardSysRecord(const DropFileIo& io, const std::string& dos_path, int16_t error_line,
                           const CallerRecord& caller, const CarriedValues& carried);

}  // namespace dropfiles
