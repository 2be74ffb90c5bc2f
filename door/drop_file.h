// The drop file as the door reads it at start and writes it back at the end: the
// framework's reading and writing, and the screens and ends of their failures.
#pragma once
#include <string>

#include "context/door_context.h"

namespace door {

// What the sysop is told on standard error when the drop file ends the call.
std::string UnknownDropFileAdvice(const DoorContext& d);
std::string PcboardSysShortAdvice(const DoorContext& d);
std::string NoConnectRateAdvice(const DoorContext& d);

// StartDoor's step: fills d.Caller and d.Carried, or ends the program (an unknown
// name, PCBOARD.SYS unreadable or without a rate) or traps error 53 (a missing file).
void ReadDropFile(DoorContext& d);
// LeaveDoor's step: the drop file written back, or the write error screen for a
// DropFileType no reader sets; LeaveDoor goes on after either.
void WriteDropFile(DoorContext& d);

}  // namespace door
