/*
 * The directory holding the program decides where its data files are looked for: the build and
 * source tree, a share directory beside the program, or the configured install directory.
 * LocateSharedFiles works from facts handed to it, so the cases can describe machines other than
 * the one running the test. FindSharedFiles takes no argument and is checked against the running
 * test program itself.
 */
#include "platform/shared_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::LocateSharedFiles;
using platform::SharedFilesFacts;

// The install, build and source directories stay fixed, so a case differs just in the program's
// path and the share flag. Flags here use -1 for true and 0 for false.
SharedFilesFacts Facts(std::string program, int16_t share_beside = 0) {
  return {.ProgramPath = std::move(program),
          .InstallBinDir = "/usr/bin",
          .InstallDataDir = "/usr/share/melodarc",
          .BuildDir = "/home/sysop/melodarc/build",
          .SourceDir = "/home/sysop/melodarc",
          .ShareBesideProgram = share_beside};
}

TEST(LocateSharedFiles, InstalledProgramBuildOrElsewhere) {
  struct Case {
    const char* why;
    SharedFilesFacts facts;
    int16_t installed;
    const char* song_pack;
    const char* ansi_title;
  };
  // For /opt/bbs/bin/melodarc the share directory is found by going up from bin to /opt/bbs. The
  // build2 case requires the build directory to match as a whole path component, since a plain
  // prefix comparison would accept it.
  const Case kCases[] = {
      {"installed under the configured prefix", Facts("/usr/bin/melodarc"), -1,
       "/usr/share/melodarc/music.dat", "/usr/share/melodarc/ansi.mus"},
      {"installed under another prefix, share beside it", Facts("/opt/bbs/bin/melodarc", -1), -1,
       "/opt/bbs/share/melodarc/music.dat", "/opt/bbs/share/melodarc/ansi.mus"},
      {"run from its build", Facts("/home/sysop/melodarc/build/melodarc"), 0,
       "/home/sysop/melodarc/build/music.dat", "/home/sysop/melodarc/data/ansi.mus"},
      {"a build directory's sibling with a longer name is no build",
       Facts("/home/sysop/melodarc/build2/melodarc"), -1, "/usr/share/melodarc/music.dat",
       "/usr/share/melodarc/ansi.mus"},
      {"copied by hand elsewhere", Facts("/srv/doors/melodarc"), -1,
       "/usr/share/melodarc/music.dat", "/usr/share/melodarc/ansi.mus"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const auto files = LocateSharedFiles(c.facts);
    EXPECT_EQ(files.Installed, c.installed);
    EXPECT_EQ(files.SongPack, c.song_pack);
    EXPECT_EQ(files.AnsiTitle, c.ansi_title);
  }
}

TEST(LocateSharedFiles, EveryFileOfTheShareOrOfTheSourceTree) {
  const auto installed = LocateSharedFiles(Facts("/usr/bin/melodarc"));
  EXPECT_EQ(installed.Directory, "/usr/share/melodarc");
  EXPECT_EQ(installed.AsciiTitle, "/usr/share/melodarc/ascii.mus");
  EXPECT_EQ(installed.SampleConfig, "/usr/share/melodarc/melodarc.cfg");
  EXPECT_EQ(installed.RunScript, "/usr/share/melodarc/run.sh");
  EXPECT_EQ(installed.Logrotate, "/usr/share/melodarc/melodarc.logrotate");
  const auto built = LocateSharedFiles(Facts("/home/sysop/melodarc/build/melodarc"));
  // For a build, Directory names the build directory, where the song pack is, although the other
  // files come from the source tree's data directory.
  EXPECT_EQ(built.Directory, "/home/sysop/melodarc/build");
  EXPECT_EQ(built.AsciiTitle, "/home/sysop/melodarc/data/ascii.mus");
  EXPECT_EQ(built.SampleConfig, "/home/sysop/melodarc/data/melodarc.cfg");
  EXPECT_EQ(built.RunScript, "/home/sysop/melodarc/data/run.sh");
  EXPECT_EQ(built.Logrotate, "/home/sysop/melodarc/data/melodarc.logrotate");
}

TEST(FindSharedFiles, TheTestProgramRunsFromTheBuild) {
  // The test program lives in the build directory, so its shared files are the build's
  // song pack and the source tree's data.
  const auto files = platform::FindSharedFiles();
  // This holds just while the test binary is placed inside the configured build directory; moved
  // elsewhere, it would count as installed.
  EXPECT_EQ(files.Installed, 0);
  EXPECT_EQ(files.AnsiTitle, std::string(MELODARC_SOURCE_DIR) + "/data/ansi.mus");
}

}  // namespace
