// The plan of a set-up: every directory, file and link the door's directory needs, with
// its content, mode and owner, and what to do with each given what is on disk. A file
// already there with other content is the sysop's (an edited configuration, a song file
// of their own songs): it is left as it is.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "setup/setup_request.h"

namespace setup {

// The program's shared files, read: the song pack, the title screens, the start script.
struct SharedContents {
  std::string MusicDat;
  std::string AnsiMus;
  std::string AsciiMus;
  std::string RunSh;
};

// Other: only on disk (a FIFO, a device, a socket).
enum class EntryType : uint8_t { Directory, File, Link, Other };

struct Entry {
  EntryType Type = EntryType::File;
  std::string Path;
  std::string Content;  // a file's bytes, a link's target
  uint32_t Mode = 0644;
  bool OwnedByUser = true;  // the BBS's user owns it; the program's link stays root's
  bool Parent = false;      // a directory above the door's, made only when missing
};

// What is at a path now.
struct OnDisk {
  bool Exists = false;
  EntryType Type = EntryType::File;  // a link is a link even when it names a file
  std::string Content;               // a file's bytes, a link's target
  uint32_t Mode = 0;                 // the permission bits
  uid_t Uid = 0;
  gid_t Gid = 0;
};

// Who the files the BBS's user owns are given to: Change only as root with --user.
struct FileOwner {
  bool Change = false;
  uid_t Uid = 0;
  gid_t Gid = 0;
};

// Adjust: the content is right, the owner or mode is not (a directory made before, a
// run without --user): they are set, the content stays.
enum class Action : uint8_t { Create, Unchanged, Adjust, Kept };

struct Step {
  Entry What;
  Action Do = Action::Create;
  std::string Why;  // for Kept: what is there instead
};

// Everything the door's directory needs, parents before what they hold; program is the
// path the link points to.
std::vector<Entry> WantedEntries(const SetupRequest& request, const SharedContents& shared,
                                 const std::string& program);
std::vector<Step> PlanSetup(const std::vector<Entry>& wanted,
                            const std::map<std::string, OnDisk>& on_disk, const FileOwner& owner);

}  // namespace setup
