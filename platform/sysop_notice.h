// Telling the sysop on standard error: BBS packages log what a door writes there, and a
// sysop who starts the door by hand reads it in the terminal. One line a notice, in one
// write, so that the lines of several nodes sharing one log never interleave.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// "melodarc: " + text + LF; control bytes (an escape, a line end) in text become blanks,
// so that a path or name from a drop file can neither split the line nor drive a terminal.
std::string SysopNoticeLine(std::string_view text);
// Writes SysopNoticeLine(text) to descriptor 2; a failure to write is ignored.
void WriteSysopNotice(std::string_view text);

}  // namespace platform
