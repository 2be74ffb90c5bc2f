// DOS paths on a case-sensitive file system: the mapping of a DOS path to a host path,
// and the host's spelling of each part, found once a run.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"

namespace platform {

// What one run has learned about the host's spelling of its paths. The door owns one
// and passes it to every lookup; a fresh one knows nothing. What it learns is kept by
// the parts of the paths as the door asks for them, a tree of them, so that it takes
// memory in proportion to the paths' length, whatever their depth.
struct PathLookup {
  struct Listing {
    dev_t Device = 0;  // which directory was read
    ino_t Inode = 0;
    timespec Modified{};  // its modification time when it was read
    std::vector<std::string> Names;
  };
  // One part of a path as the door asks for it ("TMP" of "/TMP/NODE1").
  struct Part {
    std::map<std::string, size_t, std::less<>> Below;  // the parts under it, by name
    std::string Spelling;  // the configuration's own spelling of this part
    // The spelling found by reading its directory: the file read at the start of the
    // call is the one written back at its end.
    std::string Found;
    // This part's directory as last read; read again only when it has changed since.
    std::optional<Listing> Entries;
  };
  std::vector<Part> Parts = std::vector<Part>(2);  // [0]: relative paths start here, [1]: "/"
  int32_t DirectoriesListed = 0;  // every directory read, for the tests and the benchmark
};

// Backslashes become slashes; a drive "X:" becomes KARVEL_DRIVE_X when set, else goes.
std::string MapDosPath(std::string_view path, const Environment& env);

// The configuration's spelling of a path that the door keeps upper-cased: later lookups
// of that path, and of the files beside it, try this spelling first. Both are DOS paths;
// a spelling that is not the same path in another letter case counts only as far as
// their parts agree.
void RememberSpelling(PathLookup& lookup, std::string_view dos_path, std::string_view spelled,
                      const Environment& env);

// Each part of the path as it exists on the host: the remembered spelling when that
// exists, else the part as asked, else the part upper-cased, else the entry of its
// directory that equals it regardless of letter case (the one found before in this run
// while it exists, else the smallest name when several do). A directory is read only in
// that last case, and once a run unless it changes. Parts that match nothing stay as
// asked. A path of PATH_MAX bytes or more is left as it is, for its open to refuse (64).
std::string ResolvePath(PathLookup& lookup, std::string_view path);
// Both of the above: what every open of a configured or drop-file path goes through.
std::string HostPath(PathLookup& lookup, std::string_view path, const Environment& env);

}  // namespace platform
