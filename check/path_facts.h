// What the check needs to know of a path, without opening it: the kind of file, and
// whether this process's user may read and write it.
#pragma once
#include <string>

namespace check {

struct PathFacts {
  bool Exists = false;
  bool Directory = false;
  bool Regular = false;
  bool Socket = false;
  bool CharDevice = false;
  bool Readable = false;  // a directory: may be listed and entered
  bool Writable = false;  // a directory: entries may be made in it
  int Error = 0;          // errno of stat, when it failed
};

PathFacts ProbePath(const std::string& path);
// The directory a path's file lies in ("." for a bare name).
std::string DirectoryOf(const std::string& path);

}  // namespace check
