// The three ways a run leaves its body: a trapped failure, an orderly end, and the
// caller's carrier gone. All are caught in one place (door::RunProgram); library code
// never calls exit.
#pragma once
#include <cstdint>
#include <string>
#include <utility>

namespace platform {

// A failure on its way to ErrorTrap: the error number (53 "File not found", ...) and
// the ErrorLine of the stretch it happened in (0 until a caller stamps it).
struct TrappedError {
  int16_t Number = 0;
  int16_t Line = 0;
  std::string Path = {};  // the file it concerns, when a file operation failed
  std::string Link = {};  // the symbolic link on its path the door would not follow
};

// LeaveDoor and the start-up exits: the program ends with exit code 0.
struct ProgramEnd {};

// The link noticed the carrier gone while the carrier watch was on, or SIGHUP or SIGTERM
// arrived while a send waited for the caller; the door runs CarrierLost for it between
// its own steps.
struct CarrierGone {};

// The sysop pressed F8 while a send waited for a caller who does not read: the door
// leaves as F8 does, between its own steps.
struct SysopLeaves {};

// ErrorTrap: the failure goes up to the one catch, which shows it and logs it.
[[noreturn]] inline void ErrorTrap(int16_t number, int16_t line = 0) {
  throw TrappedError{number, line};
}

// A file operation failed: the error number and the file, for the sysop's message.
[[noreturn]] inline void FileErrorTrap(int16_t number, std::string path) {
  throw TrappedError{number, 0, std::move(path)};
}

// Runs body; a TrappedError without a line of its own gets this one.
template <class Body> decltype(auto) AtErrorLine(int16_t line, Body&& body) {
  try {
    return body();
  } catch (TrappedError& e) {
    if (e.Line == 0) e.Line = line;
    throw;
  }
}

}  // namespace platform
