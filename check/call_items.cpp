// The check of what StartDoor does: the command line, the configuration file, the DOS
// drives, the drop file and its values (then the connection, connection_items.cpp). Each
// runs the door's own step and reports what it found.
#include <strings.h>

#include <algorithm>
#include <set>
#include <string>

#include "check/check_run.h"
#include "check/path_facts.h"
#include "context/error_lines.h"
#include "door/drop_file.h"
#include "door/drop_file_age.h"
#include "door/start_door.h"
#include "dropfiles/drop_file.h"
#include "dropfiles/drop_formats.h"
#include "game/wager_rules.h"
#include "platform/clock.h"
#include "platform/error_numbers.h"
#include "platform/files/files.h"
#include "platform/files/open_file.h"
#include "platform/numbers.h"

namespace check {

namespace {

using platform::kInputPastEnd;
using platform::kPermissionDenied;

// The quotes show where a name begins and ends, so blanks at its edges can be seen in the report.
// Quotes inside the text are not escaped, because the result is only read by people.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A directory line with blanks around it names another directory: say so.
std::string ShownDirectory(const std::string& dir) {
  // An empty line is a setting of its own, and the report spells it out because a bare blank after
  // "in" would tell the sysop nothing.
  if (dir.empty()) return "the working directory";
  if (platform::Trim(dir) != dir) return Quoted(dir) + " (mind the blanks: nothing is trimmed)";
  return dir;
}

// Adds one finding on each path, never a Fail: a caller without credits can still enter. It relies
// on Markers and CommandText, which CheckSetUp fills before CheckCall.
void CheckCommandLine(CheckRun& run) {
  const door::CommandMarkers& m = run.Markers;
  std::string text;
  if (m.Local == 1) {
    text = "LOCAL: a local game at the sysop's terminal, no configuration or drop file";
  } else {
    text = "configuration file " + door::ConfigPathAsGiven(run.D) +
           (m.FossilMode == 1 ? "; /FD: the BBS hands the caller over"
                              : "; no /FD: the drop file names the connection (its serial port, "
                                "or DOOR32.SYS's descriptor)");
  }
  const std::string& command = run.D.Startup.CommandText;
  const double credits = game::CreditsFromCommand(command);
  // The missing star is told apart from a bad amount: without it the sysop gets a hint on what to
  // add, while a *CREDITS of zero or less shows the amount that was understood.
  if (command.find('*') == std::string::npos) {
    Add(run, Verdict::Warn, "command line",
        text + "; no *CREDITS, so the caller starts with 0 credits and can wager nothing: add "
               "*100 (Synchronet: *%$)");
    return;
  }
  if (credits <= 0) {
    Add(run, Verdict::Warn, "command line",
        text + "; credits " + platform::Trim(platform::NumberText(credits)) +
            ": the caller can wager nothing");
    return;
  }
  Add(run, Verdict::Ok, "command line",
      text + "; credits " + platform::Trim(platform::NumberText(credits)));
}

// Reports only a failure. On success it sets ConfigRead and leaves the Ok finding to
// ReportConfiguration, because the MODUSER.DAT line can be read only after CheckDropFile has taken
// its own lines from the same open file.
void CheckConfiguration(CheckRun& run) {
  const std::string path = platform::Trim(run.Markers.ConfigPath);
  // A blank name is caught before ReadConfiguration, so the sysop reads which word to add instead
  // of a file error. ConfigRead stays false, which makes CheckDropFile skip its item.
  if (path.empty()) {
    Add(run, Verdict::Fail, "configuration file",
        "no configuration file named: give this node's configuration file as the first word");
    return;
  }
  try {
    platform::AtErrorLine(lines::kConfigFile, [&] { door::ReadConfiguration(run.D, path); });
    run.ConfigRead = true;
  } catch (const platform::TrappedError& error) {
    Add(run, Verdict::Fail, "configuration file", DoorAdvice(run, error));
  }
}

// Shown once the drop file has taken what it reads of the file (GTUSER.BBS: lines 5, 6).
void ReportConfiguration(CheckRun& run) {
  if (!run.ConfigRead) return;
  platform::TextFile& file = run.D.Startup.ConfigFile;
  if (!platform::HasNextLine(file)) {
    Add(run, Verdict::Fail, "configuration file",
        DoorAdvice(run, {kInputPastEnd, lines::kGameStart}));
    return;
  }
  run.ModUserDir = platform::ReadLine(file);  // as the game reads it: nothing trimmed
  run.ModUserLineRead = true;
  const dropfiles::CallerRecord& c = run.D.Caller;
  Add(run, Verdict::Ok, "configuration file",
      Absolute(run, platform::HostPath(run.D.Io.Paths, run.Markers.ConfigPath, run.D.Io.Env)) +
          ": drop file " + door::DropFileAsWritten(run.D) + ", BBS " + Quoted(c.BbsName) +
          ", sysop " + platform::Trim(c.SysopName) + ", MODUSER.DAT in " +
          ShownDirectory(run.ModUserDir));
}

// Gathers the drive letters of three paths and gives one finding for each letter. C:\BBS\NODE1 and
// c:\door both count as C, since letters are put in upper case before they enter the set. Paths
// that are still empty add nothing.
void CheckDrives(CheckRun& run) {
  std::set<char> letters;
  const auto note = [&](const std::string& path) {
    const char first = path.empty() ? '\0' : path[0];
    const bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
    // The size test comes first because path[1] needs a second character. "C:\BBS" gives C, while
    // "/sbbs/node1" and a lone "C" give no letter.
    if (path.size() >= 2 && path[1] == ':' && letter)
      letters.insert(platform::UpperCase(path.substr(0, 1))[0]);
  };
  note(door::ConfigPathAsGiven(run.D));
  note(run.D.Caller.DropFilePath);
  note(run.ModUserDir);
  if (letters.empty()) {
    Add(run, Verdict::Ok, "DOS drives", "none in the configured paths");
    return;
  }
  for (const char letter : letters) {
    const std::string variable = std::string("KARVEL_DRIVE_") + letter;
    const std::string root = platform::EnvOrEmpty(run.D.Io.Env, variable);
    // EnvOrEmpty makes an unset variable and an empty one look the same, and both mean the letter
    // has no directory. This is a Warn, since the path without its letter may still be the right
    // one.
    if (root.empty()) {
      Add(run, Verdict::Warn, "DOS drives",
          std::string(1, letter) + ": has no " + variable + ", so the letter is dropped (" +
              letter + ":\\BBS is read as /BBS): set " + variable + " to the drive's directory");
    } else if (!ProbePath(root).Directory) {
      Add(run, Verdict::Fail, "DOS drives",
          std::string(1, letter) + ": is " + variable + "=" + root +
              ", which is no directory: set it to the drive's directory");
    } else {
      Add(run, Verdict::Ok, "DOS drives", std::string(1, letter) + ": is " + root);
    }
  }
}

// Whether this user may write back what the writer of the format writes.
void CheckWriteBack(CheckRun& run, const dropfiles::DropFormat& format) {
  if (!format.WrittenBack) return;
  try {
    // The door's own test at the start of a call: the same rights, the same refusal.
    dropfiles::RequireWriteBack({run.D.Io.Env, run.D.Io.Paths, platform::Now(run.D.Io.Clock)},
                                run.D.Caller);
  } catch (const platform::TrappedError& error) {
    Add(run, Verdict::Fail, "drop file", DoorAdvice(run, error));
    return;
  }
  const std::string& users = run.D.Carried.UsersFilePath;
  if (users.empty()) return;
  const std::string users_host = platform::HostPath(run.D.Io.Paths, users, run.D.Io.Env);
  if (!ProbePath(users_host).Writable)
    Add(run, Verdict::Fail, "drop file",
        DoorAdvice(run, {kPermissionDenied, lines::kUsersSysPcboardWrite, users_host}));
}

// A copy was read: whether this user may write back the configured drop file itself.
void CheckWriteBackTo(CheckRun& run, const dropfiles::DropFormat& format, const std::string& host) {
  if (!format.WrittenBack) return;
  const int16_t line = format.WriteLine != 0 ? format.WriteLine : lines::kPcboardSysWrite;
  if (const std::string link = platform::RefusedLinkOn(host); !link.empty()) {
    Add(run, Verdict::Fail, "drop file", DoorAdvice(run, {kPermissionDenied, line, host, link}));
    return;
  }
  if (!ProbePath(host).Writable)
    Add(run, Verdict::Fail, "drop file", DoorAdvice(run, {kPermissionDenied, line, host}));
}

// Between calls the drop file is the last call's; during a call that would mean the BBS
// writes this node's drop file elsewhere.
std::string AgeText(CheckRun& run) {
  const door::DropFileAgeFacts age = door::AgeOfCallsDropFile(run.D);
  switch (age.Age) {
    case door::DropFileAge::Fresh:
      return {};
    case door::DropFileAge::SinceLastCall:
      return "; it is still the one the last call on node " + std::to_string(age.Node) + " left (" +
             door::WhenText(age.LastCallEnded) +
             "): right between calls, but during a call the BBS writes this node's drop file "
             "elsewhere";
    case door::DropFileAge::OlderThanADay:
      return "; it was written " + door::WhenText(age.Written) +
             ", more than a day ago: during a call that means the BBS writes this node's drop "
             "file elsewhere";
  }
  return {};
}

// --drop-file: the copy is read by the reader of the configured name, so it must carry
// that name (in any letter case). False when it does not.
bool ReadCopyInstead(CheckRun& run, const dropfiles::DropFormat& format) {
  DoorContext& d = run.D;
  const std::string copy = Absolute(run, run.DropFileCopy);
  const std::string copy_dos = platform::UpperCase(copy);
  if (dropfiles::FormatNamed(copy_dos) != &format) {
    const std::string name(format.Name == "DORINFO" ? "DORINFOx.DEF" : format.Name);
    Add(run, Verdict::Fail, "drop file",
        "the copy " + run.DropFileCopy + " given with --drop-file is not named " + name +
            " as line 1 of " + door::ConfigPathAsGiven(d) +
            " names it: give the copy that name (in any letter case)");
    return false;
  }
  d.Caller.DropFilePath = copy_dos;
  platform::RememberSpelling(d.Io.Paths, copy_dos, copy, d.Io.Env);
  return true;
}

void CheckDropFile(CheckRun& run) {
  if (!run.ConfigRead) {
    Add(run, Verdict::Skipped, "drop file", "not checked: the configuration file comes first");
    return;
  }
  DoorContext& d = run.D;
  const std::string configured = d.Caller.DropFilePath;
  const std::string as_written = door::DropFileAsWritten(d);
  const dropfiles::DropFormat* format = dropfiles::FormatNamed(configured);
  const std::string configured_host = platform::HostPath(d.Io.Paths, configured, d.Io.Env);
  const bool copy = !run.DropFileCopy.empty() && format != nullptr;
  if (copy && !ReadCopyInstead(run, *format)) return;
  const std::string dos_path = d.Caller.DropFilePath;
  const std::string host = platform::HostPath(d.Io.Paths, dos_path, d.Io.Env);
  dropfiles::DropFileResult read;
  try {
    read = dropfiles::ReadDropFile({d.Io.Env, d.Io.Paths, platform::Now(d.Io.Clock)},
                                   d.Startup.ConfigFile, d.Caller, d.Carried);
  } catch (const platform::TrappedError& error) {
    d.Caller.DropFilePath = configured;
    Add(run, Verdict::Fail, "drop file", DoorAdvice(run, error));
    return;
  }
  // What the call reads and writes back is the configured file, whatever was read here.
  d.Caller.DropFilePath = configured;
  if (copy && read.Failure == dropfiles::DropFileFailure::FileMissing) {
    Add(run, Verdict::Fail, "drop file",
        "the copy " + run.DropFileCopy + " given with --drop-file does not exist");
    return;
  }
  switch (read.Failure) {
    case dropfiles::DropFileFailure::UnknownName:
      Add(run, Verdict::Fail, "drop file", door::UnknownDropFileAdvice(d));
      return;
    case dropfiles::DropFileFailure::FileMissing: {
      // Most packages write the drop file only while they start the door for a call.
      const bool dir_there = ProbePath(DirectoryOf(host)).Directory;
      // The lookup's upper-cased guess at a missing file is no news to the sysop.
      const bool as_host = strcasecmp(host.c_str(), as_written.c_str()) == 0;
      const std::string shown = as_host ? as_written : host;
      run.Unchecked.push_back("the drop file's values (it is not there now)");
      Add(run, Verdict::Warn, "drop file",
          as_written + (as_host ? std::string() : " (here " + host + ")") +
              (dir_there ? " is not there now"
                         : " is not there now, nor its directory " + DirectoryOf(shown)) +
              ": most BBS packages write it when they start the door. Check that line 1 of " +
              door::ConfigPathAsGiven(d) +
              " is where this node's BBS writes it, and run the check during a call (or give "
              "a copy: --drop-file FILE) to read its values");
      return;
    }
    case dropfiles::DropFileFailure::PcboardSysShort:
      Add(run, Verdict::Fail, "drop file", door::PcboardSysShortAdvice(d));
      return;
    case dropfiles::DropFileFailure::NoConnectRate:
      Add(run, Verdict::Fail, "drop file", door::NoConnectRateAdvice(d));
      return;
    case dropfiles::DropFileFailure::None:
    case dropfiles::DropFileFailure::NoWriter:
    case dropfiles::DropFileFailure::UsersFileNotWritten:  // comes only from a write-back
      break;
  }
  dropfiles::FixUpCaller(d.Caller);
  run.DropFileRead = true;
  const std::string name(format->Name == "DORINFO" ? "DORINFOx.DEF" : format->Name);
  const std::string written_back =
      format->WrittenBack ? ", written back at the end of the call" : ", never written back";
  if (copy) {
    Add(run, Verdict::Ok, "drop file",
        Absolute(run, host) + ": " + name + ", read in place of " + Absolute(run, configured_host) +
            written_back);
    if (ProbePath(configured_host).Exists) CheckWriteBackTo(run, *format, configured_host);
    return;
  }
  Add(run, Verdict::Ok, "drop file",
      Absolute(run, host) + ": " + name + written_back + AgeText(run));
  CheckWriteBack(run, *format);
}

// What the drop file says of the caller's terminal. Most formats give colour, not ANSI:
// the probe at the start of the call switches ANSI on when the terminal answers.
std::string TerminalText(const dropfiles::CallerRecord& c) {
  if (c.AnsiMode != 0) return ", ANSI";
  std::string text;
  if (c.DropFileType == dropfiles::kDoorSysType)
    text = ", DOOR.SYS line 20 " + Quoted(c.GraphicsText) +
           (c.ColorMode != 0 ? " (graphics): colour on" : ": colour off");
  return text + ", ANSI when the caller's terminal answers the door's probe at the start of the "
                "call";
}

void CheckDropFileValues(CheckRun& run) {
  if (!run.DropFileRead) {
    Add(run, Verdict::Skipped, "drop-file values", "not checked: no drop file was read");
    return;
  }
  const dropfiles::CallerRecord& c = run.D.Caller;
  const std::string name = platform::Trim(c.UserName);
  std::string text = (name.empty() ? std::string("no caller's name") : name) + ", node " +
                     std::to_string(c.NodeNumber) + ", " + std::to_string(c.MinutesLeft) +
                     " minutes left, security level " + std::to_string(c.SecurityLevel) +
                     TerminalText(c);
  if (c.ComPort > 0) text += ", COM" + std::to_string(c.ComPort);
  if (!c.BaudText.empty()) text += ", connected at " + c.BaudText;
  if (c.DropFileType == dropfiles::kDoor32SysType)
    text += ", DOOR32.SYS comm type " + std::to_string(run.D.Carried.Door32CommType) + " handle " +
            std::to_string(run.D.Carried.Door32Handle);
  if (c.MinutesLeft <= 0) {
    Add(run, Verdict::Warn, "drop-file values",
        text + ": with no minutes left the door ends the call at once");
    return;
  }
  Add(run, Verdict::Ok, "drop-file values", text);
}

}  // namespace

void CheckCall(CheckRun& run) {
  CheckCommandLine(run);
  if (run.Markers.Local != 1) {
    CheckConfiguration(run);
    const auto drop_file_at = static_cast<std::ptrdiff_t>(run.Findings.size());
    CheckDropFile(run);
    // The configuration's last line is known once the drop file has read its own lines
    // (GTUSER.BBS: 5 and 6); shown all the same before the drop file, with the drives.
    const auto configuration_at = static_cast<std::ptrdiff_t>(run.Findings.size());
    ReportConfiguration(run);
    CheckDrives(run);
    std::rotate(run.Findings.begin() + drop_file_at, run.Findings.begin() + configuration_at,
                run.Findings.end());
    CheckDropFileValues(run);
  }
  CheckConnectionAndConsole(run);
  CheckTerminalSettings(run);
  CheckMusicSetting(run);
}

}  // namespace check
