// DOS paths on the host: the drive and separator mapping, the case-insensitive match of
// each part, the configuration's spelling tried first, and each directory read once.
#include "platform/files/path_lookup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/numbers.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Put;
using testing_support::TempDir;

TEST(MapDosPath, BackslashesAndDriveLetters) {
  platform::Environment env;
  env.Values["KARVEL_DRIVE_C"] = "/srv/bbs";
  env.Values["KARVEL_DRIVE_D"] = "/mnt/d/";
  struct Case {
    const char *dos, *host;
  };
  const Case kCases[] = {
      {"C:\\SBBS\\NODE2\\DOOR.SYS", "/srv/bbs/SBBS/NODE2/DOOR.SYS"},
      {"c:\\door.sys", "/srv/bbs/door.sys"},
      {"C:DOOR.SYS", "/srv/bbs/DOOR.SYS"},
      {"D:\\X", "/mnt/d/X"},
      {"D:X", "/mnt/d/X"},
      {"E:\\PCB\\PCBOARD.SYS", "/PCB/PCBOARD.SYS"},  // no KARVEL_DRIVE_E: the drive goes
      {"e:pcboard.sys", "pcboard.sys"},
      {"NODE1\\DORINFO1.DEF", "NODE1/DORINFO1.DEF"},
      {"/home/bbs/door.sys", "/home/bbs/door.sys"},
      {"1:\\X", "1:/X"},  // no drive letter
      {"C:", "/srv/bbs"},
      {"", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.dos);
    EXPECT_EQ(platform::MapDosPath(c.dos, env), c.host);
  }
}

TEST(ResolvePath, MatchesEachPartRegardlessOfCase) {
  TempDir dir;
  fs::create_directories(dir.Path / "sbbs" / "node2");
  Put(dir / "sbbs/node2/door.sys", "x");
  Put(dir / "music.dat", "");
  fs::create_directories(dir.Path / "Exact");
  fs::create_directories(dir.Path / "EXACT");  // two spellings: the exact one wins
  const std::string base = dir.Path.string();
  struct Case {
    std::string asked, found;
  };
  const std::vector<Case> kCases = {
      {base + "/SBBS/NODE2/DOOR.SYS", base + "/sbbs/node2/door.sys"},
      {base + "/Sbbs/node2/Door.Sys", base + "/sbbs/node2/door.sys"},
      {base + "/sbbs/node2/door.sys", base + "/sbbs/node2/door.sys"},
      {base + "/MUSIC.DAT", base + "/music.dat"},
      {base + "/music.DAT", base + "/music.dat"},
      {base + "/EXACT", base + "/EXACT"},
      {base + "/Exact", base + "/Exact"},
      {base + "/SBBS/NODE3/DOOR.SYS", base + "/sbbs/NODE3/DOOR.SYS"},  // rest as spelled
      {base + "/SBBS/NEW.TXT", base + "/sbbs/NEW.TXT"},
      {base + "/SBBS//NODE2/", base + "/sbbs/node2/"},
      {base + "/sbbs/./NODE2/../NODE2/DOOR.SYS", base + "/sbbs/./node2/../node2/door.sys"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.asked);
    platform::PathLookup lookup;
    EXPECT_EQ(platform::ResolvePath(lookup, c.asked), c.found);
  }
  platform::PathLookup lookup;
  EXPECT_EQ(platform::ResolvePath(lookup, ""), "");
  EXPECT_EQ(platform::ResolvePath(lookup, "/"), "/");
}

TEST(ResolvePath, RelativePathsFromTheWorkingDirectory) {
  TempDir dir;
  fs::create_directories(dir.Path / "node1");
  Put(dir / "node1/DORINFO1.DEF", "x");
  const fs::path saved = fs::current_path();
  fs::current_path(dir.Path);
  platform::PathLookup lookup;
  EXPECT_EQ(platform::ResolvePath(lookup, "NODE1/dorinfo1.def"), "node1/DORINFO1.DEF");
  EXPECT_EQ(platform::ResolvePath(lookup, "Node1"), "node1");
  EXPECT_EQ(platform::ResolvePath(lookup, "missing.txt"), "missing.txt");
  platform::Environment env;
  EXPECT_EQ(platform::HostPath(lookup, "C:NODE1\\DORINFO1.def", env), "node1/DORINFO1.DEF");
  fs::current_path(saved);
}

TEST(RememberSpelling, TheConfiguredSpellingFirstAndNoDirectoryRead) {
  TempDir dir;
  fs::create_directories(dir.Path / "Node1");
  fs::create_directories(dir.Path / "Other");
  for (const char* name : {"door.sys", "DOOR.SYS", "Users.Sys", "pcboard.dat", "PCBOARD.SYS"})
    Put(dir / ("Node1/" + std::string(name)), "x");
  Put(dir / "Other/users.sys", "x");
  Put(dir / "Other/USERS.SYS", "x");
  Put(dir / "Other/Users.Sys", "x");
  const std::string base = dir.Path.string();
  const std::string up = platform::UpperCase(base);
  const platform::Environment env{{{"KARVEL_DRIVE_C", base}}};
  struct Case {
    std::string door_spells, configured, asked, found;
    int32_t listed;
  };
  const std::vector<Case> kCases = {
      // As configured, though the upper-cased name exists too; the files beside it.
      {up + "/NODE1/DOOR.SYS", base + "/Node1/door.sys", up + "/NODE1/DOOR.SYS",
       base + "/Node1/door.sys", 0},
      {up + "/NODE1/DOOR.SYS", base + "/Node1/door.sys", up + "/NODE1/PCBOARD.SYS",
       base + "/Node1/PCBOARD.SYS", 0},
      {up + "/NODE1/DOOR.SYS", base + "/Node1/door.sys", up + "/NODE1", base + "/Node1", 0},
      // Only the name is spelled otherwise on disk: only its directory is read.
      {up + "/NODE1/DOOR.SYS", base + "/Node1/door.sys", up + "/NODE1/PCBOARD.DAT",
       base + "/Node1/pcboard.dat", 1},
      {up + "/NODE1/DOOR.SYS", base + "/Node1/door.sys", up + "/NODE1/NEW.TXT",
       base + "/Node1/NEW.TXT", 1},
      // A spelling that is not the same path counts as far as the two agree.
      {up + "/NODE1/DOOR.SYS", base + "/Other/door.sys", up + "/NODE1/DOOR.SYS",
       base + "/Node1/DOOR.SYS", 1},
      // A configured spelling that does not exist: the upper-cased one.
      {up + "/NODE1/DOOR.SYS", base + "/Node1/Door.Sys", up + "/NODE1/DOOR.SYS",
       base + "/Node1/DOOR.SYS", 0},
      // Nothing remembered: as asked, then upper-cased, and only then the listing.
      {"", "", base + "/Other/users.sys", base + "/Other/users.sys", 0},
      {"", "", base + "/Other/uSERS.sYS", base + "/Other/USERS.SYS", 0},
      {"", "", base + "/Node1/users.sys", base + "/Node1/Users.Sys", 1},
      // DOS paths on both sides.
      {"C:NODE1\\DOOR.SYS", "c:Node1\\door.sys", "C:\\NODE1\\DOOR.SYS", base + "/Node1/door.sys",
       0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.configured + " asked " + c.asked);
    platform::PathLookup lookup;
    if (!c.door_spells.empty())
      platform::RememberSpelling(lookup, c.door_spells, c.configured, env);
    EXPECT_EQ(platform::HostPath(lookup, c.asked, env), c.found);
    EXPECT_EQ(lookup.DirectoriesListed, c.listed);
  }
}

// The directory's modification time set to a second after what it was: the change a
// later tick of its clock shows.
void TouchLater(const fs::path& dir, const struct stat& was) {
  timespec times[2] = {was.st_atim, was.st_mtim};
  times[1].tv_sec += 1;
  ASSERT_EQ(utimensat(AT_FDCWD, dir.c_str(), times, 0), 0);
}

TEST(ResolvePath, ReadsADirectoryOnceAndAgainOnlyWhenItChanged) {
  TempDir dir;
  fs::create_directories(dir.Path / "node2");
  Put(dir / "node2/Door.Sys", "x");
  Put(dir / "node2/Users.Sys", "x");
  const std::string node = dir / "node2";
  platform::PathLookup lookup;
  EXPECT_EQ(platform::ResolvePath(lookup, node + "/DOOR.SYS"), node + "/Door.Sys");
  EXPECT_EQ(platform::ResolvePath(lookup, node + "/USERS.SYS"), node + "/Users.Sys");
  EXPECT_EQ(platform::ResolvePath(lookup, node + "/door.sys"), node + "/Door.Sys");
  EXPECT_EQ(platform::ResolvePath(lookup, node + "/KARVEL.ERR"), node + "/KARVEL.ERR");
  EXPECT_EQ(lookup.DirectoriesListed, 1);

  // Made during the run in the spelling asked, or upper-cased: seen without a read.
  Put(node + "/karvel.err", "x");
  Put(node + "/MODUSER.DAT", "x");
  struct stat was {};
  ASSERT_EQ(stat(node.c_str(), &was), 0);
  EXPECT_EQ(platform::ResolvePath(lookup, node + "/karvel.err"), node + "/karvel.err");
  EXPECT_EQ(platform::ResolvePath(lookup, node + "/moduser.dat"), node + "/MODUSER.DAT");
  EXPECT_EQ(lookup.DirectoriesListed, 1);

  // Made in another spelling: the changed directory is read again.
  Put(node + "/Later.Txt", "x");
  TouchLater(node, was);
  EXPECT_EQ(platform::ResolvePath(lookup, node + "/LATER.TXT"), node + "/Later.Txt");
  EXPECT_EQ(lookup.DirectoriesListed, 2);

  // The file found before goes and another spelling comes within the same tick of the
  // directory's clock (its time put back): the match that is gone is not given.
  ASSERT_EQ(stat(node.c_str(), &was), 0);
  fs::remove(node + "/Door.Sys");
  Put(node + "/dOOR.SYS", "x");
  const timespec same[2] = {was.st_atim, was.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, node.c_str(), same, 0), 0);
  EXPECT_EQ(platform::ResolvePath(lookup, node + "/DOOR.SYS"), node + "/dOOR.SYS");
  EXPECT_EQ(lookup.DirectoriesListed, 3);
}

// What a lookup keeps: every name it stores, counted in bytes.
size_t BytesKept(const platform::PathLookup& lookup) {
  size_t bytes = 0;
  for (const platform::PathLookup::Part& part : lookup.Parts) {
    for (const auto& [name, at] : part.Below) bytes += name.size();
    bytes += part.Spelling.size() + part.Found.size();
    if (part.Entries)
      for (const std::string& name : part.Entries->Names) bytes += name.size();
  }
  return bytes;
}

TEST(ResolvePath, WhatALookupKeepsGrowsWithThePathsLengthNotItsSquare) {
  // 600 directories deep, each spelled in lower case on disk and asked upper-cased, with
  // the configuration's spelling remembered: every part is remembered and found once.
  TempDir dir;
  std::string spelled = dir.Path.string();
  std::string asked = spelled;
  for (int depth = 0; depth < 600; ++depth) {
    spelled += "/d" + std::to_string(depth % 10);
    asked += "/D" + std::to_string(depth % 10);
  }
  fs::create_directories(spelled);
  Put(spelled + "/door.sys", "x");
  platform::PathLookup lookup;
  const platform::Environment env;
  platform::RememberSpelling(lookup, asked + "/DOOR.SYS", spelled + "/door.sys", env);
  EXPECT_EQ(platform::ResolvePath(lookup, asked + "/DOOR.SYS"), spelled + "/door.sys");
  platform::PathLookup unspelled;  // found by reading each directory instead
  EXPECT_EQ(platform::ResolvePath(unspelled, asked + "/DOOR.SYS"), spelled + "/door.sys");
  EXPECT_EQ(unspelled.DirectoriesListed, 601);
  // Kept by prefix, the names would take some 600 times the path's 2,000 bytes.
  EXPECT_LT(BytesKept(lookup), 3 * asked.size());
  EXPECT_LT(BytesKept(unspelled), 6 * asked.size());
}

TEST(ResolvePath, APathOfPathMaxBytesOrMoreIsLeftAsItIsAndItsOpenIsBadFileName) {
  platform::PathLookup lookup;
  const std::string path = "/tmp" + std::string(PATH_MAX, 'x');
  EXPECT_EQ(platform::ResolvePath(lookup, path), path);
  EXPECT_EQ(lookup.DirectoriesListed, 0);
  EXPECT_EQ(lookup.Parts.size(), 2u);
  platform::RememberSpelling(lookup, path, path, {});
  EXPECT_EQ(lookup.Parts.size(), 2u);
  EXPECT_EQ(testing_support::ErrorOf([&] { platform::ReadWholeFile(path); }), 64);
  EXPECT_EQ(testing_support::ErrorOf([&] { platform::ReplaceWhole(path, "x"); }), 64);
}

}  // namespace
