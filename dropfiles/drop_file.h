// The drop-file framework: the choice of format by the file name, the readers and
// writers by DropFileType, and the shared existence check.
#pragma once
#include <cstdint>
#include <string>

#include "context/door_context.h"

namespace dropfiles {

void ReadDropFile(DoorContext& d);
void WriteDropFile(DoorContext& d);
// Returns only when the file opens for reading; otherwise the message and error 53.
void CheckDropFile(DoorContext& d, const std::string& path, int16_t error_line);
// FirstName from UserName; LocalMode from BaudText.
void FixUpCaller(CallerRecord& caller);

}  // namespace dropfiles
