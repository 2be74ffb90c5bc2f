// The sysop's line for a trapped failure: by the stretch it happened in (ErrorLine) the
// file or value it concerns, by its error number what to change.
#include "door/failure_advice.h"

#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>

#include "context/error_lines.h"
#include "door/error_trap.h"
#include "door/start_door.h"
#include "dropfiles/drop_formats.h"
#include "link/choose_connection.h"
#include "platform/environment.h"
#include "platform/error_numbers.h"
#include "platform/files/files.h"

namespace door {

namespace {

using platform::kAccessError;
using platform::kBadFileName;
using platform::kDiskFull;
using platform::kFileNotFound;
using platform::kInputPastEnd;
using platform::kOutOfMemory;
using platform::kPathNotFound;
using platform::kPermissionDenied;

// Each value but Other has a text builder of its own, which FailureAdvice picks; Other stands for
// every line StretchOf does not recognise and gets a general sentence.
enum class Stretch {
  Configuration,
  UnknownDropFile,
  DropFileRead,
  FossilLink,
  NoConnection,
  SerialDevice,
  LocalWithoutSysop,
  DropFileWrite,
  Other,
};

// Sorts the failure by its ErrorLine, and in one case by its error number as well. The first match
// wins, so a narrower test has to stand before the wider one that would also accept it.
Stretch StretchOf(const FailureFacts& f) {
  if (f.Line == lines::kConfigFile) return Stretch::Configuration;
  // Must come before the next test, which takes every error at kStartDropFile: a bad file name
  // there would otherwise be told as an unreadable drop file instead of an unknown format.
  if (f.Line == lines::kStartDropFile && f.Number == kBadFileName) return Stretch::UnknownDropFile;
  if (f.Line == lines::kStartDropFile || dropfiles::IsReadLine(f.Line))
    return Stretch::DropFileRead;
  if (f.Line == lines::kStartFossil) return Stretch::FossilLink;
  if (f.Line == lines::kStartNoConnection) return Stretch::NoConnection;
  if (f.Line == lines::kStartSerialOpen) return Stretch::SerialDevice;
  if (f.Line == lines::kStartLocalWithoutSysop) return Stretch::LocalWithoutSysop;
  if (dropfiles::IsWriteLine(f.Line)) return Stretch::DropFileWrite;
  return Stretch::Other;
}

std::string Tail(const FailureFacts& f) {
  return " (KARVEL.ERR: error " + std::to_string(f.Number) + " \"" +
         std::string(ErrorText(f.Number)) + "\" in line " + std::to_string(f.Line) + ")";
}

// A path as a line can show it: one beyond reason cut, its length told.
std::string Cut(const std::string& path) {
  constexpr size_t kShown = 100;
  // Cutting starts at twice the shown length, so the cut form is always shorter than the path it
  // replaces: 200 bytes are shown whole, while 201 become the first 100 and "... of 201 bytes".
  if (path.size() <= 2 * kShown) return path;
  return path.substr(0, kShown) + "... of " + std::to_string(path.size()) + " bytes";
}

// A configured path, and where it lies on this machine when that differs.
std::string Shown(const std::string& configured, const std::string& host) {
  // The host path is left out when there is none or when it differs in letter case alone.
  // C:\BBS\DOOR.SYS found at /srv/bbs/door.sys shows both; /BBS/DOOR.SYS found at /bbs/door.sys
  // shows just the configured one.
  if (host.empty() || strcasecmp(host.c_str(), configured.c_str()) == 0) return Cut(configured);
  return Cut(configured) + " (here " + Cut(host) + ")";
}

std::string ConfigurationAdvice(const FailureFacts& f, std::string_view later_lines) {
  const std::string file = "the configuration file " + Shown(f.ConfigPath, f.Path);
  switch (f.Number) {
    // Both numbers get one text. The working directory is told because a relative path is looked
    // up from there, so a door started in the wrong place finds nothing.
    case kFileNotFound:
    case kPathNotFound:
      return file + " does not exist (looked for from " + f.WorkDir +
             "): give the path of this node's configuration file as the first word of the "
             "command line";
    // The chmod hint takes the host path, uncut, since that is the name a shell can use; the
    // configured path steps in when the failure brought none.
    case kPermissionDenied:
      return file + " may not be read by user " + f.User + ": let that user read it (chmod a+r " +
             (f.Path.empty() ? f.ConfigPath : f.Path) + ")";
    // The file ended before its four required lines were read. With two lines it says "has 2
    // lines, fewer than 4" and lists what belongs there, followed by the program's later lines if
    // it has any.
    case kInputPastEnd:
      return file + " has " + std::to_string(f.ConfigLines) +
             " lines, fewer than 4: write the drop file's path, the BBS name, the sysop's first "
             "and last name" +
             (later_lines.empty() ? std::string() : ", then " + std::string(later_lines)) +
             ", one a line";
    case kAccessError:
      return file + " is a directory or cannot be read: name the file itself";
    // PATH_MAX counts the closing NUL, so the longest usable path is one byte less: a PATH_MAX of
    // 4096 is told as 4095.
    case kBadFileName:
      return file + " is a path longer than any file may have (" + std::to_string(PATH_MAX - 1) +
             " bytes at most): give the path of this node's configuration file";
    // Shifting right by 20 turns bytes into whole MiB, so 16777216 would be told as 16.
    case kOutOfMemory:
      return file + " is larger than " + std::to_string(platform::kMostBytesRead >> 20) +
             " MiB, the most the door reads of a file: name this node's configuration file";
    default:
      return file + " could not be read";
  }
}

// The drop file, or the PCBoard file it brings along, that a reader could not read.
std::string DropFileAdvice(const FailureFacts& f) {
  // kind says which file failed and fix what to change. They start out for the drop file itself
  // and are replaced below when the failed read was of one of PCBoard's companion files.
  std::string kind = "the drop file " + Shown(f.DropFilePath, f.Path);
  std::string fix = "make line 1 of " + f.ConfigPath +
                    " the path where the BBS writes this node's drop file, and have the BBS "
                    "write that type for this door";
  // DropFilePath names a different file here, so the companion files are told by the failure's own
  // path alone.
  if (f.Line == lines::kPcboardDatRead) {
    kind = "PCBOARD.DAT " + f.Path;
    fix = "set PCBDAT to its path, or put it beside PCBOARD.SYS";
  } else if (f.Line == lines::kUsersFileRead || f.Line == lines::kUsersSysUsersFileRead) {
    kind = "the PCBoard users file " + f.Path;
    fix = "line 29 of PCBOARD.DAT must name the users file (DOS paths map through KARVEL_DRIVE_X)";
  }
  switch (f.Number) {
    case kFileNotFound:
      return kind + " does not exist: " + fix;
    case kPathNotFound:
      return kind + ": a directory of its path does not exist: " + fix;
    // The path was right, so fix is left out and the user is named instead. The directory is
    // mentioned because opening a file also needs search permission on the directory that holds
    // it.
    case kPermissionDenied:
      return "user " + f.User + " may not read " + kind +
             ": let that user read the file and its directory";
    // Reached from the readers' own lines; the same number at kStartDropFile has already gone to
    // UnknownDropFileAdvice.
    case kBadFileName:
      return kind + " is a path longer than any file may have (" + std::to_string(PATH_MAX - 1) +
             " bytes at most): " + fix;
    default:
      return kind + " could not be read";
  }
}

std::string UnknownDropFileAdvice(const FailureFacts& f) {
  return "the drop file " +
         (f.DropFilePath.empty() ? std::string("(an empty line)") : f.DropFilePath) +
         " on line 1 of " + f.ConfigPath + " is of no format the door reads: name one of " +
         dropfiles::DropFileNames() + ", in any letter case";
}

std::string FossilLinkAdvice(const FailureFacts& f) {
  // Without KARVEL_LINK, /FD means the standard streams, so they are what failed; otherwise the
  // variable's value is quoted back with the forms it may take.
  if (f.KarvelLink.empty())
    return "/FD: the standard streams the BBS hands over are no connection the door can use "
           "(closed, or not open both ways): hand the caller over on standard input and output, "
           "or name its socket in KARVEL_LINK=fd:N";
  return "/FD: KARVEL_LINK=" + f.KarvelLink +
         " is no open connection: give stdio, fd:N or telnet:N with N a descriptor the BBS "
         "hands over";
}

// The cases go from the most explicit choice to the least: KARVEL_LINK, then /FD, then what
// DOOR32.SYS says, then nothing at all. The first one present is the one to blame, so the order
// decides which setting the sysop is told to change.
std::string NoConnectionAdvice(const FailureFacts& f) {
  if (!f.KarvelLink.empty())
    return "KARVEL_LINK=" + f.KarvelLink +
           " names the sysop's terminal, which is never the caller's: name the caller's "
           "connection, or set KARVEL_CONSOLE to another terminal";
  if (f.FossilMode == 1)
    return "/FD takes the standard streams, but they are the sysop's terminal (KARVEL_CONSOLE=" +
           f.KarvelConsole + "): name another terminal in KARVEL_CONSOLE, or leave it unset";
  // The comm type and handle are quoted as carried from the drop file, so the sysop can compare
  // them with what the BBS wrote.
  if (f.Door32)
    return "no connection to the caller: DOOR32.SYS says comm type " +
           std::to_string(f.Door32CommType) + " on handle " + std::to_string(f.Door32Handle) +
           ", which names no descriptor this door holds, and the command line has no /FD: add "
           "/FD when the BBS hands the caller over on standard input and output, or set "
           "KARVEL_LINK=fd:N (telnet:N) to the caller's socket";
  return "no connection to the caller: add /FD to the command line when the BBS hands the "
         "caller over on standard input and output";
}

std::string SerialAdvice(const FailureFacts& f) {
  const std::string port = std::to_string(f.ComPort);
  // The system's reason is added when the open left an errno; with 0 there is nothing to tell and
  // why stays empty.
  std::string why =
      f.SerialError != 0 ? std::string(" (") + std::strerror(f.SerialError) + ")" : std::string();
  // No device could be worked out for the port, so there was nothing to open and no errno to
  // explain; the advice goes straight to /FD.
  if (f.SerialDevice.empty())
    return "the drop file names no serial port (COM" + port +
           ") and the command line has no /FD: add /FD when the BBS hands the caller over "
           "on standard input and output";
  // The port number is joined to the variable's name: port 2 gives KARVEL_COM2, the same name
  // FactsOfFailure looks up for the device.
  return "the serial device " + f.SerialDevice + " of COM" + port + " could not be opened" + why +
         ": add /FD to the command line when the BBS hands the caller over on standard input "
         "and output (every telnet BBS does), or set KARVEL_COM" +
         port + " to the caller's serial device";
}

std::string LocalWithoutSysopAdvice(const FailureFacts& f) {
  // LOCAL on the command line asks for a game at the sysop's terminal, so /FD is not offered here.
  // Without it the drop file made the call local, and the text below offers both ways out.
  if (f.LocalMarker == 1)
    return "a LOCAL call needs the sysop's terminal: start it in a terminal, or set "
           "KARVEL_CONSOLE to one";
  const std::string said =
      f.Door32 ? "DOOR32.SYS says comm type 0 (local)" : "the drop file says the caller is local";
  return "a local call with no sysop terminal and no monitor, so nobody could play: " + said +
         " and the command line has no /FD. Add /FD when the BBS hands the caller over on "
         "standard input and output; for the sysop's own game set KARVEL_CONSOLE";
}

// Tells of the drop file being written back at the end of the call, so a missing file means that
// it vanished during the call, not that its path was wrong from the start.
std::string DropFileWriteAdvice(const FailureFacts& f) {
  const std::string file = "the drop file " + Shown(f.DropFilePath, f.Path);
  switch (f.Number) {
    case kPermissionDenied:
      return "user " + f.User + " may not write " + file +
             " back: let that user write it (the BBS reads it after the call)";
    case kDiskFull:
      return "the disk is full: " + file + " could not be written back";
    case kFileNotFound:
    case kPathNotFound:
      return file + " was gone at the end of the call: the BBS must leave it until the door ends";
    default:
      return file + " could not be written back";
  }
}

// Says who owns the link and its directory beside the rule for following links, so that the sysop
// can see which condition is not met.
std::string LinkAdvice(const FailureFacts& f) {
  std::string why = "it belongs to " + f.LinkOwner + " and its directory " + f.LinkDirectory +
                    " to " + f.LinkDirectoryOwner;
  if (!f.LinkDirectoryWriters.empty())
    why += ", which " + f.LinkDirectoryWriters + " may write as well";
  // Added when the link is not the failed path itself but a part of it: link /srv/bbs with path
  // /srv/bbs/door.sys gives " on the way to /srv/bbs/door.sys".
  const std::string way = f.Path.empty() || f.Path == f.Link ? "" : " on the way to " + f.Path;
  return "the door does not follow the symbolic link " + f.Link + way + ": " + why +
         ". A link is followed when it belongs to the door's user (" + f.User +
         "), root or the owner of its directory, and nobody else may write that directory: "
         "put the file (or directory) itself there, or have the directory's owner make the "
         "link in a directory only that owner may write";
}

std::string NameOfUser(uid_t uid) {
  // getpwuid may reuse its buffer at the next call, so the name is copied into the returned string
  // at once.
  if (const passwd* entry = ::getpwuid(uid); entry != nullptr && entry->pw_name != nullptr)
    return entry->pw_name;
  // A user without a passwd entry, as is common in containers, is told by number: "uid 1005".
  return "uid " + std::to_string(uid);
}

std::string UserName() {
  // The effective user is the one the system checks file access against, so it is the one the
  // permission advice has to name.
  const uid_t uid = ::geteuid();
  if (const passwd* entry = ::getpwuid(uid); entry != nullptr && entry->pw_name != nullptr)
    return entry->pw_name;
  return "uid " + std::to_string(uid);
}

}  // namespace

// Collects the facts and judges nothing; the wording is left to FailureAdvice. Lookups that fail
// leave their fields empty or at their defaults instead of raising a second error.
FailureFacts FactsOfFailure(const DoorContext& d, const platform::TrappedError& error) {
  FailureFacts f;
  f.Number = error.Number;
  f.Line = error.Line;
  f.Path = error.Path;
  // The markers are worked out from the command text and the environment, not taken from
  // d.Startup.FossilMode.
  const CommandMarkers markers = ReadCommandMarkers(d.Startup.CommandText, d.Io.Env);
  f.ConfigPath = ConfigPathAsGiven(d);
  f.ConfigLines = d.Startup.ConfigFile.Lines.size();
  f.DropFilePath = d.Caller.DropFilePath;
  f.Door32 = d.Caller.DropFileType == dropfiles::kDoor32SysType;
  f.Door32CommType = d.Carried.Door32CommType;
  f.Door32Handle = d.Carried.Door32Handle;
  f.FossilMode = markers.FossilMode;
  f.LocalMarker = markers.Local;
  f.KarvelLink = platform::EnvOrEmpty(d.Io.Env, "KARVEL_LINK");
  f.KarvelConsole = platform::EnvOrEmpty(d.Io.Env, "KARVEL_CONSOLE");
  f.ComPort = d.Caller.ComPort;
  // The KARVEL_COM variable of this port is passed along, so the advice names the device with the
  // sysop's own setting taken into account.
  f.SerialDevice = callerlink::SerialDevicePath(
      d.Caller.ComPort,
      platform::GetEnv(d.Io.Env, "KARVEL_COM" + std::to_string(d.Caller.ComPort)));
  f.SerialError = d.Io.Link.OpenError;
  f.User = UserName();
  // With an error code current_path does not throw, and a working directory that has been removed
  // leaves WorkDir empty.
  std::error_code ignored;
  f.WorkDir = std::filesystem::current_path(ignored).string();
  f.Link = error.Link;
  struct stat link {
  }, dir{};
  // lstat looks at the link itself; stat would follow it and report the owner of its target.
  if (!f.Link.empty() && ::lstat(f.Link.c_str(), &link) == 0) {
    f.LinkOwner = NameOfUser(link.st_uid);
    f.LinkDirectory = std::filesystem::path(f.Link).parent_path().string();
    // A bare name such as DOOR.SYS has an empty parent path, which stat could not look up, so the
    // current directory stands in for it.
    if (f.LinkDirectory.empty()) f.LinkDirectory = ".";
    if (::stat(f.LinkDirectory.c_str(), &dir) == 0) {
      f.LinkDirectoryOwner = NameOfUser(dir.st_uid);
      // Mode 0755 leaves the writers empty, 0775 gives "its group" and 0777 "its group and
      // others". The sticky bit is not looked at, so 1777 reads the same as 0777.
      const bool group = (dir.st_mode & S_IWGRP) != 0, others = (dir.st_mode & S_IWOTH) != 0;
      f.LinkDirectoryWriters = group && others ? "its group and others"
                               : group         ? "its group"
                               : others        ? "others"
                                               : "";
    }
  }
  return f;
}

// Tries the sources in a fixed order: a link that was not followed, then the program's own advice,
// then the door's text for the stretch. Whichever answers, Tail is added once.
std::string FailureAdvice(const FailureFacts& f, const ProgramAdvice* program) {
  // Comes before even the program's advice: the error number alone would point at the file, while
  // the cause is the link.
  if (!f.Link.empty()) return LinkAdvice(f) + Tail(f);
  // An empty answer means that the failure is not the program's, and the door's own texts take
  // over.
  if (program != nullptr && program->ForFailure != nullptr)
    if (std::string advice = program->ForFailure(f); !advice.empty()) return advice + Tail(f);
  std::string advice;
  // Every Stretch is listed and there is no default, so a compiler that checks enum switches can
  // point out a value added without its text.
  switch (StretchOf(f)) {
    case Stretch::Configuration:
      advice = ConfigurationAdvice(f, program != nullptr ? program->LaterConfigLines : "");
      break;
    case Stretch::UnknownDropFile:
      advice = UnknownDropFileAdvice(f);
      break;
    case Stretch::DropFileRead:
      advice = DropFileAdvice(f);
      break;
    case Stretch::FossilLink:
      advice = FossilLinkAdvice(f);
      break;
    case Stretch::NoConnection:
      advice = NoConnectionAdvice(f);
      break;
    case Stretch::SerialDevice:
      advice = SerialAdvice(f);
      break;
    case Stretch::LocalWithoutSysop:
      advice = LocalWithoutSysopAdvice(f);
      break;
    case Stretch::DropFileWrite:
      advice = DropFileWriteAdvice(f);
      break;
    // Nothing is known of the cause here, so no change is suggested; the path, if there is one,
    // and the tail are what the sysop has to go on.
    case Stretch::Other:
      advice = "the call ended with an unexpected failure" +
               (f.Path.empty() ? std::string() : " on " + f.Path);
      break;
  }
  return advice + Tail(f);
}

}  // namespace door
