// DOS paths on a case-sensitive file system: the mapping of a DOS path to a host path,
// and the host's spelling of each part, found once a run.
#pragma once
#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"

namespace platform {

// What one run has learned about the host's spelling of its paths. The door owns one
// and passes it to every lookup; a fresh one knows nothing.
struct PathLookup {
  // A path as the door asks for it, up to one of its parts ("/TMP", "/TMP/NODE1"), and
  // the configuration's own spelling of that part.
  std::map<std::string, std::string, std::less<>> Spellings;
  // The same for the parts found by reading their directory: the file read at the start
  // of the call is the one written back at its end.
  std::map<std::string, std::string, std::less<>> Found;
  struct Listing {
    timespec Modified{};  // the directory's modification time when it was read
    std::vector<std::string> Names;
  };
  // Directories read so far, by the host path given to opendir. A listing is read again
  // only when its directory has changed since.
  std::map<std::string, Listing, std::less<>> Listings;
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
// asked.
std::string ResolvePath(PathLookup& lookup, std::string_view path);
// Both of the above: what every open of a configured or drop-file path goes through.
std::string HostPath(PathLookup& lookup, std::string_view path, const Environment& env);

}  // namespace platform
