/*
 * Gathers what stat and access tell of a path; the directory comes from the path's text alone.
 */
#include "check/path_facts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace check {

PathFacts ProbePath(const std::string& path) {
  PathFacts facts;
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) {
    // An empty path skips stat, so errno would be stale.
    facts.Error = path.empty() ? ENOENT : errno;
    return facts;
  }
  facts.Exists = true;
  facts.Directory = S_ISDIR(st.st_mode);
  facts.Regular = S_ISREG(st.st_mode);
  facts.Socket = S_ISSOCK(st.st_mode);
  facts.CharDevice = S_ISCHR(st.st_mode);
  // Entries are out of reach without search permission, so a directory's tests add X_OK.
  const int enter = facts.Directory ? X_OK : 0;
  facts.Readable = ::access(path.c_str(), R_OK | enter) == 0;
  facts.Writable = ::access(path.c_str(), W_OK | enter) == 0;
  return facts;
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // For "/a" the cut below would leave nothing.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace check
