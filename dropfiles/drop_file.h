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
// Asked at the start of the call, once the drop file was read: whether its writer will
// be let write it back (the door's user's rights, a read-only file system; the links on
// its path were decided by the read). The error that write would end in is thrown now,
// at the writer's ErrorLine, so that no call is played to lose its result at the end.
void RequireWriteBack(const DropFileIo& io, const CallerRecord& caller);
// FirstName from UserName; LocalMode from BaudText.
void FixUpCaller(CallerRecord& caller);

}  // namespace dropfiles
