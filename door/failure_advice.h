// What the sysop reads on standard error when a trapped failure ends a call: the file or
// value it concerns and what to change, in one plain line; KARVEL.ERR keeps its number.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "context/door_context.h"
#include "platform/exits.h"

namespace door {

// Everything the advice names, gathered from the run.
struct FailureFacts {
  int16_t Number = 0;
  int16_t Line = 0;
  std::string Path;          // the file the failure concerns, when a file operation failed
  std::string ConfigPath;    // the first word of the command line, as given
  size_t ConfigLines = 0;    // lines of the configuration file as read
  std::string DropFilePath;  // configuration line 1 (upper case, substituted)
  bool Door32 = false;       // a DOOR32.SYS was read
  int64_t Door32CommType = 0;
  int64_t Door32Handle = -1;
  int16_t FossilMode = 0;
  int16_t LocalMarker = 0;  // "LOCAL" on the command line
  std::string KarvelLink;   // the environment's KARVEL_LINK
  std::string KarvelConsole;
  int16_t ComPort = 0;
  std::string SerialDevice;  // the device of ComPort the door opens without "/FD"
  int SerialError = 0;       // errno of its open
  std::string User;          // the user the door runs as
  std::string WorkDir;       // the door's working directory: KARVEL.ERR, the program's files
  // A symbolic link on Path the door would not follow: its owner, and its directory's
  // owner and whether others than that owner may write it.
  std::string Link;
  std::string LinkOwner;
  std::string LinkDirectory;
  std::string LinkDirectoryOwner;
  std::string LinkDirectoryWriters;  // "its group", "others", "its group and others" or empty
};

// What the program above the door says of its own failures, which the door knows
// nothing of: the program's start-up passes it on (RunProgram).
struct ProgramAdvice {
  // The configuration's lines after line 4 that the program reads, as the sysop is told
  // them; empty when it reads none.
  std::string_view LaterConfigLines;
  // The advice for a failure in the program's own stretches; empty for any other.
  std::string (*ForFailure)(const FailureFacts& facts) = nullptr;
};

// The run's facts, the user's name and the working directory looked up.
FailureFacts FactsOfFailure(const DoorContext& d, const platform::TrappedError& error);
// One line without the program's name: what is wrong and what to change, then the
// error as KARVEL.ERR has it. The program's advice, when given, is asked first.
std::string FailureAdvice(const FailureFacts& facts, const ProgramAdvice* program = nullptr);

}  // namespace door
