// PCBOARD.SYS: the 128-byte record 1 that PCBoard leaves for a door (DropFileType 1,
// and the connection half of USERS.SYS, DropFileType 2). Bytes past the record are
// never touched.
#pragma once
#include <string>

#include "context/door_context.h"

namespace dropfiles {

constexpr size_t kPcboardSysRecord = 128;

// The PCBOARD.SYS fields of the record; caller.DropFileType (1 or 2) says which.
void ParsePcboardSys(const std::string& record, CallerRecord& caller);
// The record as read with the written fields set from the caller.
std::string FormatPcboardSys(const CallerRecord& caller, const CarriedValues& carried);

void ReadPcboardSys(DoorContext& d);
void WritePcboardSys(DoorContext& d);

// Shared with USERS.SYS: record 1 of the PCBOARD.SYS at dos_path into carried.PcboardSys
// and the caller. A file shorter than a record gives the "Error reading PCBOARD.SYS"
// message, an empty connect rate ends the program at once; neither writes anything back.
void ReadPcboardSysRecord(DoorContext& d, const std::string& dos_path, int16_t error_line);
void WritePcboardSysRecord(DoorContext& d, const std::string& dos_path, int16_t error_line);

}  // namespace dropfiles
