#include "platform/error_log.h"

#include "platform/files/files.h"

namespace platform {

std::string ErrorLogLine(std::string_view what, const Clock& clock) {
  std::string line = "Karvelin: ";
  line.append(what).append(" ON ").append(DateText(clock)).append(" AT ").append(ClockText(clock));
  return line.append("\r\n");
}

void AppendErrorLog(std::string_view line) {
  try {
    AppendLine(kErrorLogFile, line);
  } catch (...) {
    // The log is for the sysop's information; nothing that runs depends on it.
  }
}

}  // namespace platform
