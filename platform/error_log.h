// KARVEL.ERR in the working directory: one line for each trapped failure, shared by
// every node (each line goes out in one write), and the notes of a damaged score file set
// aside and of a node that runs without its monitor socket.
#pragma once
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace platform {

constexpr const char* kErrorLogFile = "KARVEL.ERR";

// "Karvelin: " + what + " ON mm-dd-yyyy AT hh:mm:ss" + CR LF
std::string ErrorLogLine(std::string_view what, const Clock& clock);
// Appends one line; when it cannot be written (disk full, no permission) the run goes on
// as it would have, without it.
void AppendErrorLog(std::string_view line);

}  // namespace platform
