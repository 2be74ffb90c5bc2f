#include "platform/error_log.h"

#include "platform/exits.h"
#include "platform/files/files.h"

namespace platform {

std::string ErrorLogLine(std::string_view what, const Clock& clock) {
  std::string line = "Karvelin: ";
  line.append(what).append(" ON ").append(DateText(clock)).append(" AT ").append(ClockText(clock));
  return line.append("\r\n");
}

int16_t AppendErrorLog(std::string_view line) {
  constexpr int16_t kIllegalFunctionCall = 5;  // a failure that is no file error
  // The log is for the sysop's information; nothing that runs depends on it.
  try {
    AppendLine(kErrorLogFile, line);
  } catch (const TrappedError& error) {
    return error.Number;
  } catch (...) {
    return kIllegalFunctionCall;
  }
  return 0;
}

}  // namespace platform
