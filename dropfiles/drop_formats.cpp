/*
 * Holds the constant table that drives the drop-file handling, and the searches over it. A path
 * finds its row when the file is read, and the DropFileType that the read leaves in the caller
 * finds the row again for the write. The names told to the sysop and the ErrorLine tests are
 * computed from the same rows, so a row added here reaches them too.
 */
#include "dropfiles/drop_formats.h"

#include <algorithm>
#include <iterator>

#include "context/error_lines.h"
#include "dropfiles/callinfo.h"
#include "dropfiles/door32_sys.h"
#include "dropfiles/door_sys.h"
#include "dropfiles/dorinfo.h"
#include "dropfiles/gtuser.h"
#include "dropfiles/pcboard_sys.h"
#include "dropfiles/sfdoors.h"
#include "dropfiles/tribbs.h"
#include "dropfiles/userinfo.h"
#include "dropfiles/users_sys.h"

namespace dropfiles {

namespace {

// The ErrorLines the PCBoard readers and writers stamp: the record's own, and those of
// PCBOARD.DAT and the users file they bring along.
constexpr int16_t kPcboardSysReadLines[] = {lines::kPcboardSysRead, lines::kPcboardDatRead,
                                            lines::kUsersFileRead};
// WritePcboardSys passes this one line for the users file and for its own record. RequireWriteBack
// takes the front entry, so the record's line has to stay first.
constexpr int16_t kPcboardSysWriteLines[] = {lines::kPcboardSysWrite};
constexpr int16_t kUsersSysReadLines[] = {lines::kUsersSysPcboardRead, lines::kPcboardDatRead,
                                          lines::kUsersSysUsersFileRead, lines::kUsersSysRead,
                                          lines::kUsersSysLayoutBRead};
constexpr int16_t kUsersSysWriteLines[] = {lines::kUsersSysPcboardWrite,
                                           lines::kUsersSysPcboardRecordWrite,
                                           lines::kUsersSysWrite, lines::kUsersSysLayoutBWrite};

// In the order the sysop is told them. No path matches two names, so the order is not
// the order of a search.
constexpr DropFormat kFormats[] = {
    {.Name = "USERS.SYS",
     .DropFileType = kUsersSysType,
     .Read = ReadUsersSys,
     .Write = WriteUsersSys,
     .ReadLines = kUsersSysReadLines,
     .WriteLines = kUsersSysWriteLines},
    {.Name = "PCBOARD.SYS",
     .DropFileType = kPcboardSysType,
     .Read = ReadPcboardSys,
     .Write = WritePcboardSys,
     .ReadLines = kPcboardSysReadLines,
     .WriteLines = kPcboardSysWriteLines},
    {.Name = "DOOR.SYS",
     .DropFileType = kDoorSysType,
     .Lines = kDoorSysLines,
     .ReadLine = lines::kDoorSysRead,
     .WriteLine = lines::kDoorSysWrite,
     .Parse = ParseDoorSys,
     .Format = FormatDoorSys},
    {.Name = "DOOR32.SYS",
     .DropFileType = kDoor32SysType,
     .WrittenBack = false,
     .Lines = kDoor32Lines,
     .ReadLine = lines::kDoor32Read,
     .Parse = ParseDoor32Sys},
    {.Name = "CALLINFO.BBS",
     .DropFileType = kCallInfoType,
     .Lines = kCallInfoLines,
     .ReadLine = lines::kCallInfoRead,
     .WriteLine = lines::kCallInfoWrite,
     .Parse = ParseCallInfo,
     .Format = FormatCallInfo},
    {.Name = "USERINFO.DAT",
     .DropFileType = kUserInfoType,
     .Lines = kUserInfoLines,
     .ReadLine = lines::kUserInfoRead,
     .WriteLine = lines::kUserInfoWrite,
     .Parse = ParseUserInfo,
     .Format = FormatUserInfo,
     .ReadFirst = "DOOR.SYS"},
    {.Name = "DORINFO",
     .Shown = "DORINFOx.DEF",
     .Match = NameMatch::InLast12,
     .DropFileType = kDorInfoType,
     .Lines = kDorInfoLines,
     .ReadLine = lines::kDorInfoRead,
     .WriteLine = lines::kDorInfoWrite,
     .Parse = ParseDorInfo,
     .Format = FormatDorInfo},
    {.Name = "SFDOORS.DAT",
     .DropFileType = kSfDoorsType,
     .Lines = kSfDoorsLines,
     .ReadLine = lines::kSfDoorsRead,
     .WriteLine = lines::kSfDoorsWrite,
     .Parse = ParseSfDoors,
     .Format = FormatSfDoors},
    {.Name = "GTUSER.BBS",
     .DropFileType = kGtUserType,
     .WrittenBack = false,
     .Lines = 1,
     .ReadLine = lines::kGtUserRead,
     .Parse = ParseGtUser,
     .PortAndNodeFromConfig = true},
    {.Name = "TRIBBS.SYS",
     .DropFileType = kTriBbsType,
     .Lines = kTriBbsLines,
     .Trim = false,  // lines kept exactly as read
     .ReadLine = lines::kTriBbsRead,
     .WriteLine = lines::kTriBbsWrite,
     .Parse = ParseTriBbs,
     .Format = FormatTriBbs},
};

// The comparison keeps case and the names are upper case, so a lower-case path matches no row.
// DORINFO cannot clash with another row: the shortest other name, DOOR.SYS, fills 8 of the last 12
// characters and leaves 4 for a 7-letter name.
bool NameMatches(const DropFormat& format, std::string_view path) {
  // Twelve is the length of DORINFOx.DEF, so a DORINFO in a directory further left does not count,
  // and x is one character: DORINFO12.DEF leaves ORINFO12.DEF in the window and does not match.
  // The min keeps the start at 0 for a path shorter than 12.
  if (format.Match == NameMatch::InLast12)
    return path.substr(path.size() - std::min<size_t>(path.size(), 12)).find(format.Name) !=
           std::string_view::npos;
  return path.ends_with(format.Name);
}

std::string_view ShownName(const DropFormat& format) {
  return format.Shown.empty() ? format.Name : format.Shown;
}

}  // namespace

std::span<const DropFormat> DropFormats() { return kFormats; }

// The pointer refers to the static table, so it stays valid for the whole run and is not to be
// freed.
const DropFormat* FormatNamed(std::string_view dos_path) {
  for (const DropFormat& format : kFormats)
    if (NameMatches(format, dos_path)) return &format;
  return nullptr;
}

// Rows need distinct DropFileTypes: the first match wins, and a later row with the same number
// would never be found for writing.
const DropFormat* FormatOfType(int16_t drop_file_type) {
  for (const DropFormat& format : kFormats)
    if (format.DropFileType == drop_file_type) return &format;
  return nullptr;
}

std::string DropFileNames() {
  std::string names;
  for (size_t i = 0; i < std::size(kFormats); ++i) {
    // With ten rows, i = 1 to 8 put a comma before the name and i = 9 puts "or", since 9 + 1 is
    // the table's size; the first name gets nothing in front.
    if (i > 0) names += i + 1 == std::size(kFormats) ? " or " : ", ";
    names += ShownName(kFormats[i]);
  }
  return names;
}

bool IsReadLine(int16_t line) {
  for (const DropFormat& format : kFormats)
    if ((line == format.ReadLine && line != 0) || std::ranges::count(format.ReadLines, line) > 0)
      return true;
  return false;
}

bool IsWriteLine(int16_t line) {
  // The zero test also covers DOOR32.SYS and GTUSER.BBS, which are not written back and have no
  // WriteLine.
  for (const DropFormat& format : kFormats)
    if ((line == format.WriteLine && line != 0) || std::ranges::count(format.WriteLines, line) > 0)
      return true;
  return false;
}

}  // namespace dropfiles
