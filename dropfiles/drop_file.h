// The drop-file framework: the choice of format by the file name, the readers and
// writers by DropFileType. What the door shows when they fail is the door's.
#pragma once
#include "context/caller_record.h"
#include "context/carried.h"
#include "dropfiles/drop_file_io.h"
#include "platform/files/files.h"

namespace dropfiles {

// The reader the end of caller.DropFilePath names. config is the configuration file,
// open after its line 4: GTUSER.BBS reads lines 5 and 6 from it.
DropFileResult ReadDropFile(const DropFileIo& io, platform::TextFile& config, CallerRecord& caller,
                            CarriedValues& carried);
// The writer of caller.DropFileType; NoWriter for a type no reader sets;
// UsersFileNotWritten when only the PCBoard users file failed.
DropFileResult WriteDropFile(const DropFileIo& io, const CallerRecord& caller,
                             const CarriedValues& carried);
// FirstName from UserName; LocalMode from BaudText.
void FixUpCaller(CallerRecord& caller);

}  // namespace dropfiles
