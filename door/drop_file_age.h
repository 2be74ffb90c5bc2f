// Whether the drop file of a call was written for it: a BBS that writes this node's
// drop file elsewhere, or a configuration copied from another node's, leaves the door a
// file of an earlier call, whose caller this call would play as. The door remembers the
// drop file as it left it at the end of each call (melodarc-nodeN.last in its directory)
// and tells the sysop at the next start when the file is still that one.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "context/door_context.h"

namespace door {

// A file as stat sees it.
struct FileIdentity {
  uint64_t Device = 0;
  uint64_t Inode = 0;
  int64_t Size = 0;
  int64_t ModifiedSeconds = 0;  // since 1970
  int64_t ModifiedNanoseconds = 0;
  std::string Path;  // the host path it was found at
};

enum class DropFileAge : uint8_t {
  Fresh,
  SinceLastCall,  // the file as the end of the node's last call left it, or older
  OlderThanADay,
};

// One line, and back; nullopt for a line that is no stamp.
std::string StampText(const FileIdentity& file);
std::optional<FileIdentity> ParseStamp(std::string_view text);
// The verdict on the drop file now, from the node's stamp and the time now.
DropFileAge AgeOfDropFile(const FileIdentity& now, const std::optional<FileIdentity>& last,
                          int64_t now_seconds);
// Where a node's stamp lies in the door's directory.
std::string StampPath(int16_t node);

// The verdict on the drop file of d as it is now, with the node's stamp; Fresh when the
// file is not there.
struct DropFileAgeFacts {
  DropFileAge Age = DropFileAge::Fresh;
  int16_t Node = 1;
  int64_t Written = 0;        // the drop file's modification time, seconds since 1970
  int64_t LastCallEnded = 0;  // the stamp's: the end of the node's last call
};
DropFileAgeFacts AgeOfCallsDropFile(DoorContext& d);
// "12-22-2026 10:05", local time.
std::string WhenText(int64_t seconds);
// At the start of a call, after the drop file was read: a line on standard error when it
// was not written for this call.
void TellOldDropFile(DoorContext& d);
// At the end of a call, after the write-back: the stamp of the drop file as it is left.
// A stamp that cannot be written is no failure of the call.
void RememberDropFile(DoorContext& d);

}  // namespace door
