// Where the program's shared files are: the song pack, the title screens, the sample
// configuration, the start script and the logrotate file. An installed program has them
// in PREFIX/share/melodarc; a program run from its build finds the song pack in the
// build directory and the others in the source tree's data/.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

// What the decision rests on, gathered by FindSharedFiles.
struct SharedFilesFacts {
  std::string ProgramPath;     // the running program, links resolved (/proc/self/exe)
  std::string InstallBinDir;   // PREFIX/bin as the build was configured
  std::string InstallDataDir;  // PREFIX/share/melodarc as the build was configured
  std::string BuildDir;        // the build directory that made the program
  std::string SourceDir;       // the source tree of that build
  // -1 when the program's directory has a ../share/melodarc holding music.dat (a tree
  // installed under another prefix than the configured one).
  int16_t ShareBesideProgram = 0;
};

struct SharedFiles {
  int16_t Installed = 0;     // -1 installed, 0 run from a build
  std::string Directory;     // PREFIX/share/melodarc, or the build directory
  std::string SongPack;      // music.dat
  std::string AnsiTitle;     // ansi.mus
  std::string AsciiTitle;    // ascii.mus
  std::string SampleConfig;  // melodarc.cfg
  std::string RunScript;     // run.sh
  std::string Logrotate;     // melodarc.logrotate
};

// The decision, from the facts alone.
SharedFiles LocateSharedFiles(const SharedFilesFacts& facts);
// The facts of this process and the build that made it, then the decision.
SharedFiles FindSharedFiles();
// The running program's own path (/proc/self/exe); where /proc is not mounted (a
// chroot), the program as the build was configured to install it.
std::string OwnProgramPath();

}  // namespace platform
