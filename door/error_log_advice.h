// What the sysop is told when KARVEL.ERR itself cannot be written: the door's failures
// then reach standard error only.
#pragma once
#include <string>

#include "door/failure_advice.h"

namespace door {

// facts: the failure of the log's own write (its number, the log's path, the user and
// the working directory); the line names the log and what to change.
std::string ErrorLogAdvice(const FailureFacts& facts);

}  // namespace door
