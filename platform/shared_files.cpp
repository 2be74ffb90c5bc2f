/*
 * Works out the path of each data file from where the running program sits. FindSharedFiles
 * collects the facts: the program's resolved path, the directories compiled in as macros, and
 * whether a song pack can be read beside the program. LocateSharedFiles then tests them in a fixed
 * order without touching the disk, and InShare or InBuild fills in the paths for the layout
 * chosen. None of the returned paths is checked for existence.
 */
#include "platform/shared_files.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace platform {

namespace {

namespace fs = std::filesystem;

std::string Normal(const std::string& path) {
  if (path.empty()) return path;
  // Purely textual: ".." is folded without looking at links, so "/opt/x/bin/../share" becomes
  // "/opt/x/share". The loop below drops the trailing slash that would make equal directories
  // compare unequal.
  std::string text = fs::path(path).lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::string ParentOf(const std::string& path) { return fs::path(path).parent_path().string(); }

// True when path lies in dir or below it.
bool Within(const std::string& path, const std::string& dir) {
  if (dir.empty()) return false;
  const std::string in = Normal(path), root = Normal(dir);
  // The character after the root must be a slash, otherwise "/src/build2" would count as lying in
  // "/src/build". The root "/" already ends in one.
  return in == root || (in.size() > root.size() && in.compare(0, root.size(), root) == 0 &&
                        (root == "/" || in[root.size()] == '/'));
}

SharedFiles InShare(const std::string& share) {
  SharedFiles files;
  files.Installed = -1;
  files.Directory = share;
  files.SongPack = share + "/music.dat";
  files.AnsiTitle = share + "/ansi.mus";
  files.AsciiTitle = share + "/ascii.mus";
  files.SampleConfig = share + "/melodarc.cfg";
  files.RunScript = share + "/run.sh";
  files.Logrotate = share + "/melodarc.logrotate";
  return files;
}

SharedFiles InBuild(const std::string& build, const std::string& source) {
  const std::string data = source + "/data";
  SharedFiles files;
  files.Installed = 0;
  files.Directory = build;
  files.SongPack = build + "/music.dat";  // built from data/songs.txt
  files.AnsiTitle = data + "/ansi.mus";
  files.AsciiTitle = data + "/ascii.mus";
  files.SampleConfig = data + "/melodarc.cfg";
  files.RunScript = data + "/run.sh";
  files.Logrotate = data + "/melodarc.logrotate";
  return files;
}

}  // namespace

SharedFiles LocateSharedFiles(const SharedFilesFacts& facts) {
  const std::string program_dir = Normal(ParentOf(facts.ProgramPath));
  if (!facts.InstallBinDir.empty() && program_dir == Normal(facts.InstallBinDir))
    return InShare(Normal(facts.InstallDataDir));
  // Tested before the build directory, so a tree installed somewhere below the build still uses
  // its own share directory.
  if (facts.ShareBesideProgram == -1) return InShare(Normal(program_dir + "/../share/melodarc"));
  if (Within(facts.ProgramPath, facts.BuildDir))
    return InBuild(Normal(facts.BuildDir), Normal(facts.SourceDir));
  // A program away from its build and from any share directory (copied by hand): the
  // configured install is where its files would be.
  return InShare(Normal(facts.InstallDataDir));
}

SharedFiles FindSharedFiles() {
  SharedFilesFacts facts;
  std::error_code error;
  // With the error_code form a failed read gives an empty path instead of an exception; the check
  // beside the program is then skipped.
  facts.ProgramPath = fs::read_symlink("/proc/self/exe", error).string();
#ifdef MELODARC_INSTALL_BINDIR
  facts.InstallBinDir = MELODARC_INSTALL_BINDIR;
#endif
#ifdef MELODARC_INSTALL_DATADIR
  facts.InstallDataDir = MELODARC_INSTALL_DATADIR;
#endif
#ifdef MELODARC_BUILD_DIR
  facts.BuildDir = MELODARC_BUILD_DIR;
#endif
#ifdef MELODARC_SOURCE_TREE
  facts.SourceDir = MELODARC_SOURCE_TREE;
#endif
  if (!facts.ProgramPath.empty()) {
    const std::string beside = ParentOf(facts.ProgramPath) + "/../share/melodarc/music.dat";
    if (::access(beside.c_str(), R_OK) == 0) facts.ShareBesideProgram = -1;
  }
  return LocateSharedFiles(facts);
}

std::string OwnProgramPath() {
  std::error_code error;
  const std::string running = fs::read_symlink("/proc/self/exe", error).string();
  if (!running.empty()) return running;
#ifdef MELODARC_INSTALL_BINDIR
  return std::string(MELODARC_INSTALL_BINDIR) + "/melodarc";
#else
  return {};
#endif
}

}  // namespace platform
