// What every drop-file reader and writer takes from the door besides the record, and
// what it gives back. File errors stay platform::TrappedError with the reader's or
// writer's ErrorLine; the failures here are the ones the door shows a screen for.
#pragma once
#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/files/path_lookup.h"

namespace dropfiles {

// Where the DOS paths lie on this host, and the time of the read or the write.
struct DropFileIo {
  const platform::Environment& Env;
  platform::PathLookup& Paths;
  platform::LocalTime Now;
};

enum class DropFileFailure : uint8_t {
  None,
  UnknownName,      // the path names none of the formats: the configuration error
  FileMissing,      // the drop file does not open for reading: error 53 at ErrorLine
  PcboardSysShort,  // PCBOARD.SYS holds less than its record: the call ends unwritten
  NoConnectRate,    // PCBOARD.SYS gives no connect rate: the call ends at once, unwritten
  NoWriter,         // no format has the DropFileType: the write error screen
  // The PCBoard users file could not be written back (gone, a full disk): PCBOARD.SYS
  // and USERS.SYS were written back regardless; the door traps ErrorNumber then.
  UsersFileNotWritten,
};

struct DropFileResult {
  DropFileFailure Failure = DropFileFailure::None;
  int16_t ErrorLine = 0;    // the reader's line, for FileMissing; the writer's
  int16_t ErrorNumber = 0;  // UsersFileNotWritten: the failure's error number
};

// The shared test that a drop file opens for reading: None, or FileMissing at error_line.
DropFileResult CheckDropFile(const DropFileIo& io, const std::string& dos_path, int16_t error_line);

}  // namespace dropfiles
