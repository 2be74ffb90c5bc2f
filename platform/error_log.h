// KARVEL.ERR in the working directory: one line for each trapped failure, shared by
// every node (each line goes out in one write).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace platform {

constexpr const char* kErrorLogFile = "KARVEL.ERR";

// "Karvelin: " + what + " ON mm-dd-yyyy AT hh:mm:ss" + CR LF
std::string ErrorLogLine(std::string_view what, const Clock& clock);
// Appends one line; when it cannot be written (disk full, no permission) the run goes on
// as it would have, without it. 0, or the error number of the failed write.
int16_t AppendErrorLog(std::string_view line);

}  // namespace platform
