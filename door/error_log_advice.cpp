/*
 * Words the sysop's line for a failed write of the error log, choosing the remedy by error number.
 * The number is that of the log's own write, not of the failure that was to be logged.
 */
#include "door/error_log_advice.h"

#include "door/error_trap.h"
#include "platform/error_log.h"
#include "platform/error_numbers.h"

namespace door {

std::string ErrorLogAdvice(const FailureFacts& f) {
  const std::string log = std::string(platform::kErrorLogFile);
  const std::string where = log + " in " + f.WorkDir;
  const std::string lost = "the door's failures reach standard error only";
  switch (f.Number) {
    case platform::kPermissionDenied:
      // The chown names the directory as well as the file, since making a log that does not exist
      // yet needs write permission on the directory.
      return "user " + f.User + " may not write the error log " + where + ", so " + lost +
             ": give that user the directory and " + log + " (chown " + f.User + ": " + f.WorkDir +
             " " + f.WorkDir + "/" + log + ")";
    case platform::kDiskFull:
      return "the disk that holds " + f.WorkDir + " is full, so " + lost + ": make room there";
    case platform::kAccessError:
      return "the error log " + where + " is no regular file (a directory, a FIFO or a device), " +
             "so " + lost + ": remove it, and the door makes the file anew";
    // Other numbers get the general error text and no remedy.
    default:
      return "the error log " + where + " could not be written (" +
             std::string(ErrorText(f.Number)) + "), so " + lost;
  }
}

}  // namespace door
