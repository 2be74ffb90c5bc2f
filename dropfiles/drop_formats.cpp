/*
 * Holds the table that ties each drop-file name to its number, its line limits and its functions,
 * and searches it by path or by number. Both searches return a pointer into the constant table, or
 * null when no row fits, so callers must test the result but never free it.
 */
#include "dropfiles/drop_formats.h"

#include <algorithm>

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

// Matching takes the first row that fits, so order would matter if one name were the ending of
// another; at present none is. A row needs either Read and Write or a Parse function, and a text
// row that is written back needs Format too, because the framework calls these without a null
// test. Each DropFileType must stay unique, or the later row could not be found for writing.
constexpr DropFormat kFormats[] = {
    {.Name = "PCBOARD.SYS", .DropFileType = 1, .Read = ReadPcboardSys, .Write = WritePcboardSys},
    {.Name = "USERS.SYS", .DropFileType = 2, .Read = ReadUsersSys, .Write = WriteUsersSys},
    {.Name = "DOOR32.SYS",
     .DropFileType = 11,
     .WrittenBack = false,
     .Lines = kDoor32Lines,
     .ReadLine = lines::kDoor32Read,
     .Parse = ParseDoor32Sys},
    {.Name = "DOOR.SYS",
     .DropFileType = 3,
     .Lines = kDoorSysLines,
     .ReadLine = lines::kDoorSysRead,
     .WriteLine = lines::kDoorSysWrite,
     .Parse = ParseDoorSys,
     .Format = FormatDoorSys},
    {.Name = "CALLINFO.BBS",
     .DropFileType = 4,
     .Lines = kCallInfoLines,
     .ReadLine = lines::kCallInfoRead,
     .WriteLine = lines::kCallInfoWrite,
     .Parse = ParseCallInfo,
     .Format = FormatCallInfo},
    {.Name = "DORINFO",
     .Match = NameMatch::InLast12,
     .DropFileType = 6,
     .Lines = kDorInfoLines,
     .ReadLine = lines::kDorInfoRead,
     .WriteLine = lines::kDorInfoWrite,
     .Parse = ParseDorInfo,
     .Format = FormatDorInfo},
    {.Name = "SFDOORS.DAT",
     .DropFileType = 7,
     .Lines = kSfDoorsLines,
     .ReadLine = lines::kSfDoorsRead,
     .WriteLine = lines::kSfDoorsWrite,
     .Parse = ParseSfDoors,
     .Format = FormatSfDoors},
    {.Name = "USERINFO.DAT",
     .DropFileType = 8,
     .Lines = kUserInfoLines,
     .ReadLine = lines::kUserInfoRead,
     .WriteLine = lines::kUserInfoWrite,
     .Parse = ParseUserInfo,
     .Format = FormatUserInfo,
     .ReadFirst = "DOOR.SYS"},
    {.Name = "GTUSER.BBS",
     .DropFileType = 9,
     .WrittenBack = false,
     .Lines = 1,
     .ReadLine = lines::kGtUserRead,
     .Parse = ParseGtUser,
     .PortAndNodeFromConfig = true},
    {.Name = "TRIBBS.SYS",
     .DropFileType = 10,
     .Lines = kTriBbsLines,
     .Trim = false,  // lines kept exactly as read
     .ReadLine = lines::kTriBbsRead,
     .WriteLine = lines::kTriBbsWrite,
     .Parse = ParseTriBbs,
     .Format = FormatTriBbs},
};

bool NameMatches(const DropFormat& format, std::string_view path) {
  // The min keeps the start from going below zero for paths shorter than 12 characters.
  // "C:\BBS\DORINFO1.DEF" leaves "DORINFO1.DEF", which matches; "DORINFO12.DEF" leaves
  // "ORINFO12.DEF", which does not.
  if (format.Match == NameMatch::InLast12)
    return path.substr(path.size() - std::min<size_t>(path.size(), 12)).find(format.Name) !=
           std::string_view::npos;
  // The comparison is case-sensitive: "door.sys" does not match.
  return path.ends_with(format.Name);
}

}  // namespace

// The view stays valid for the whole run, as the table is static.
std::span<const DropFormat> DropFormats() { return kFormats; }

const DropFormat* FormatNamed(std::string_view dos_path) {
  for (const DropFormat& format : kFormats)
    if (NameMatches(format, dos_path)) return &format;
  return nullptr;
}

// Null for 0, the number a row has by default, and for 5, which no row uses.
const DropFormat* FormatOfType(int16_t drop_file_type) {
  for (const DropFormat& format : kFormats)
    if (format.DropFileType == drop_file_type) return &format;
  return nullptr;
}

}  // namespace dropfiles
