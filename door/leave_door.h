// LeaveDoor: the single way out of a call. Never returns (throws platform::ProgramEnd).
#pragma once
#include <string_view>

#include "context/door_context.h"

namespace door {

// how: why the call ends, kept in d.End for the game's record of the call.
[[noreturn]] void LeaveDoor(DoorContext& d, std::string_view ExitOption,
                            door::CallEnd how = door::CallEnd::Other);
int16_t IndentFor(std::string_view measuring_text);  // without ANSI: (80 - len) / 2, to even

}  // namespace door
