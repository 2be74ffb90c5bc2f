/*
 * Turns the outcome of the framework's drop file reading and writing into screens, sysop lines and
 * program ends. ReadDropFile runs first and fills the caller and carried data that WriteDropFile
 * later hands back. A failed read does not return to its caller: a missing file goes to the error
 * trap, while the other read failures clear DropFileType and throw ProgramEnd. A failed write
 * either shows a screen and returns, or traps the users file's own error.
 */
#include "door/drop_file.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "context/error_lines.h"
#include "door/error_trap.h"
#include "door/failure_advice.h"
#include "door/start_door.h"
#include "door/tell_sysop.h"
#include "dropfiles/drop_file.h"
#include "dropfiles/drop_formats.h"
#include "platform/console/console.h"
#include "platform/delay.h"
#include "platform/error_numbers.h"
#include "platform/exits.h"
#include "screen/helpers.h"
#include "screen/local_screen.h"
#include "screen/output.h"

namespace door {

namespace {

using dropfiles::DropFileFailure;
using platform::kBadFileName;

// The time is taken anew on each call, so the check after a read can carry a later time than the
// read itself.
dropfiles::DropFileIo IoOf(DoorContext& d) {
  return {d.Io.Env, d.Io.Paths, platform::Now(d.Io.Clock)};
}

// The names of every format, a line broken before a name that would reach column 80.
std::string NamesOnScreen() {
  constexpr size_t kWidth = 79;
  const std::string names = dropfiles::DropFileNames();
  std::string shown, line;
  for (size_t at = 0; at < names.size();) {
    // After the last name find gives npos, which min turns into the text's length; at then becomes
    // length + 1 and the loop ends.
    const size_t end = std::min(names.find(' ', at), names.size());
    const std::string_view word = std::string_view(names).substr(at, end - at);
    // With 74 characters held, a 4-letter name makes 79 and stays; with 75 it makes 80 and starts
    // a new line. The empty test keeps an overlong name from putting a blank line before itself.
    if (!line.empty() && line.size() + 1 + word.size() > kWidth) {
      shown += line + "\r\n";
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    at = end + 1;
  }
  // The last line has no line end of its own; ConfigurationError adds it.
  return shown + line;
}

// No writer may run after these: the BBS gets its drop file back as it left it.
[[noreturn]] void EndWithoutWriteBack(DoorContext& d) {
  d.Caller.DropFileType = 0;
  throw platform::ProgramEnd{};
}

// The sysop line and the log entry come before the screen and the wait, so the failure is on
// record even if the wait is cut short.
[[noreturn]] void ConfigurationError(DoorContext& d) {
  TellSysop(d, UnknownDropFileAdvice(d));
  LogError(d, kBadFileName, lines::kStartDropFile);
  platform::RingLocalBell(d.Io.Console);
  screen::ShowOnConsole(
      d, "\r\nConfiguration error!  You must specify the path to one of the following:\r\n" +
             NamesOnScreen() + "\r\n");
  // Held output must go out before the delay, or the message would not be on screen while the
  // program waits.
  screen::SendHeldOutput(d);
  platform::Delay(d.Io.Clock, d.Io.Console, d.Io.Signals, 3, false);
  EndWithoutWriteBack(d);
}

// CheckDropFile's message before its error 53.
[[noreturn]] void SystemFileMissing(DoorContext& d, int16_t error_line) {
  screen::ShowOnConsole(d, "\x1b[0m\x1b[2J");
  platform::RingLocalBell(d.Io.Console);
  screen::ShowOnConsole(d, "\x1b[0;1;31;40m\x1b[19;20HError reading System File!!");
  screen::SendHeldOutput(d);
  platform::Delay(d.Io.Clock, d.Io.Console, d.Io.Signals, 4, true);
  platform::ErrorTrap(53, error_line);
}

[[noreturn]] void PcboardSysShort(DoorContext& d) {
  TellSysop(d, PcboardSysShortAdvice(d));
  platform::RingLocalBell(d.Io.Console);
  screen::ShowOnConsole(d, "Error reading PCBOARD.SYS\r\n");
  screen::SendHeldOutput(d);
  platform::Delay(d.Io.Clock, d.Io.Console, d.Io.Signals, 4, true);
  EndWithoutWriteBack(d);
}

void WriteErrorScreen(DoorContext& d) {
  platform::RingLocalBell(d.Io.Console);
  screen::ShowOnConsole(d, "\x1b[0m\x1b[2J");
  screen::BigBanner(d, "ERROR!", "#", 8, 20, 207);
  screen::ShowOnConsole(d, "\x1b[0m\x1b[20;20HError writing System File!!");
  screen::SendHeldOutput(d);
  platform::Delay(d.Io.Clock, d.Io.Console, d.Io.Signals, 4, false);
}

}  // namespace

// Uses the same error number and line as ConfigurationError's log entry, so the advice and the log
// describe one failure.
std::string UnknownDropFileAdvice(const DoorContext& d) {
  return FailureAdvice(FactsOfFailure(d, {kBadFileName, lines::kStartDropFile}));
}

std::string PcboardSysShortAdvice(const DoorContext& d) {
  return "the drop file " + d.Caller.DropFilePath +
         " holds less than the 128 bytes of a PCBOARD.SYS record: have the BBS write "
         "PCBOARD.SYS for this door, or name another drop file on line 1 of " +
         ConfigPathAsGiven(d);
}

std::string NoConnectRateAdvice(const DoorContext& d) {
  return "the drop file " + d.Caller.DropFilePath +
         " gives no connect rate (PCBOARD.SYS offset 18): the BBS must write the caller's "
         "connection there";
}

void ReadDropFile(DoorContext& d) {
  const dropfiles::DropFileResult read =
      dropfiles::ReadDropFile(IoOf(d), d.Startup.ConfigFile, d.Caller, d.Carried);
  switch (read.Failure) {
    case DropFileFailure::None:
      // Reached just after a full read, since the check works on the caller data the reader
      // filled.
      dropfiles::RequireWriteBack(IoOf(d), d.Caller);
      return;
    // These two are results of writing; they are listed so that the switch names each kind, and
    // nothing is done for them here.
    case DropFileFailure::NoWriter:
    case DropFileFailure::UsersFileNotWritten:
      return;
    case DropFileFailure::UnknownName:
      ConfigurationError(d);
    case DropFileFailure::FileMissing:
      SystemFileMissing(d, read.ErrorLine);
    case DropFileFailure::PcboardSysShort:
      PcboardSysShort(d);
    case DropFileFailure::NoConnectRate:
      // This failure has no screen of its own: the sysop line is its whole report.
      TellSysop(d, NoConnectRateAdvice(d));
      EndWithoutWriteBack(d);
  }
}

void WriteDropFile(DoorContext& d) {
  const dropfiles::DropFileResult written = dropfiles::WriteDropFile(IoOf(d), d.Caller, d.Carried);
  if (written.Failure == DropFileFailure::NoWriter) WriteErrorScreen(d);
  // PCBOARD.SYS is back with the BBS; the users file's own failure is trapped now.
  if (written.Failure == DropFileFailure::UsersFileNotWritten)
    platform::ErrorTrap(written.ErrorNumber, written.ErrorLine);
}

}  // namespace door
