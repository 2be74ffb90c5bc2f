// USERS.SYS: the caller's full user data that PCBoard writes for doors (DropFileType 2),
// read with PCBOARD.SYS, PCBOARD.DAT and the users file beside it. Layout A (version
// below 1500) is 258 bytes, layout B 285 bytes with the alias.
#pragma once
#include <string>

#include "context/caller_record.h"
#include "context/carried.h"
#include "dropfiles/drop_file_io.h"
#include "platform/clock.h"

namespace dropfiles {

constexpr size_t kUsersSysLayoutA = 258;
constexpr size_t kUsersSysLayoutB = 285;

size_t UsersSysLength(int16_t version);
// record holds UsersSysLength(version) bytes.
void ParseUsersSys(const std::string& record, CallerRecord& caller, CarriedValues& carried);
std::string FormatUsersSys(const CallerRecord& caller, const CarriedValues& carried,
                           const platform::LocalTime& now);
// PCBOARD.SYS of the directory of a USERS.SYS path.
std::string PcboardSysBeside(const std::string& users_sys_path);

DropFileResult ReadUsersSys(const DropFileIo& io, CallerRecord& caller, CarriedValues& carried);
// The users-file record, PCBOARD.SYS and USERS.SYS; the two drop files are written
// whatever became of the users file, whose failure comes back as UsersFileNotWritten.
DropFileResult WriteUsersSys(const DropFileIo& io, const CallerRecord& caller,
                             const CarriedValues& carried);

}  // namespace dropfiles
