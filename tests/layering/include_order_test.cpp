// The layers hold in the sources: every quoted #include of every C++ file in every folder
// of the tree names a folder that the including folder may use. The build enforces the
// same through each library's include path; this check also covers headers nothing
// compiles yet, the tests, the fuzz targets and the tools, and names the offending line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The layers, lowest first, and what each may include besides itself.
const std::map<std::string, std::set<std::string>> kMayInclude = {
    {"platform", {}},
    {"link", {"platform"}},
    {"monitor", {"link", "platform"}},
    {"context", {"monitor", "link", "platform"}},
    {"screen", {"context", "monitor", "link", "platform"}},
    {"dropfiles", {"context", "monitor", "link", "platform"}},
    {"door", {"dropfiles", "screen", "context", "monitor", "link", "platform"}},
    {"songs", {"door", "dropfiles", "screen", "context", "monitor", "link", "platform"}},
    {"scores", {"door", "dropfiles", "screen", "context", "monitor", "link", "platform"}},
    {"game",
     {"songs", "scores", "door", "dropfiles", "screen", "context", "monitor", "link", "platform"}},
    {"check",
     {"game", "songs", "scores", "door", "dropfiles", "screen", "context", "monitor", "link",
      "platform"}},
    {"setup",
     {"check", "game", "songs", "scores", "door", "dropfiles", "screen", "context", "monitor",
      "link", "platform"}},
    {"app",
     {"setup", "check", "game", "songs", "scores", "door", "dropfiles", "screen", "context",
      "monitor", "link", "platform"}},
};

// Folders of the tree that hold no C++ of the program's layers.
const std::set<std::string> kNotCode = {".git", ".ci", "bench", "data", "debian", "doc", "scripts"};

// A test folder uses its layer, what that layer may use, and the shared test support;
// the fuzz targets sit on top of everything. Anything else may include nothing.
std::set<std::string> AllowedFor(const std::string& folder) {
  if (auto layer = kMayInclude.find(folder); layer != kMayInclude.end()) {
    std::set<std::string> allowed = layer->second;
    allowed.insert(folder);
    return allowed;
  }
  std::set<std::string> everything;
  for (const auto& [name, below] : kMayInclude) everything.insert(name);
  everything.insert("tests/support");
  if (folder == "fuzz" || folder == "tests/support") return everything;
  if (folder.rfind("tests/", 0) == 0) {
    const std::string tested = folder.substr(6);
    std::set<std::string> allowed =
        tested == "layering" ? std::set<std::string>{} : AllowedFor(tested);
    if (tested != "layering" && !kMayInclude.count(tested)) return {};
    allowed.insert("tests/support");
    allowed.insert(folder);
    return allowed;
  }
  return {};
}

// The folder a path lives in: "tests/NAME" under tests/, else its first part (a layer's
// subfolder, songs/tools say, belongs to the layer).
std::string FolderOf(const std::string& path) {
  if (path.rfind("tests/", 0) == 0) return path.substr(0, path.find('/', 6));
  return path.substr(0, path.find('/'));
}

// "file:line: included" for each include against the order under root, and the number of
// C++ files read. Every folder of the tree is walked but the ones that hold no code.
struct Walk {
  std::vector<std::string> Climbing;
  int Files = 0;
};

Walk WalkTree(const fs::path& root) {
  const std::regex include_line(R"re(^\s*#\s*include\s*"([^"]+)")re");
  Walk walk;
  for (const auto& top : fs::directory_iterator(root)) {
    const std::string name = top.path().filename().string();
    if (!top.is_directory() || kNotCode.count(name) || name.rfind("build", 0) == 0) continue;
    for (const auto& entry : fs::recursive_directory_iterator(top.path())) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      ++walk.Files;
      const std::string relative = fs::relative(entry.path(), root).generic_string();
      const std::set<std::string> allowed = AllowedFor(FolderOf(relative));
      std::ifstream in(entry.path());
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        std::smatch m;
        if (!std::regex_search(line, m, include_line)) continue;
        const std::string included = m[1].str();
        // A bare file name is found beside the including file: its own folder.
        if (included.find('/') == std::string::npos) continue;
        if (!allowed.count(FolderOf(included)))
          walk.Climbing.push_back(relative + ":" + std::to_string(number) + ": " + included);
      }
    }
  }
  return walk;
}

TEST(Layers, NoIncludeClimbsTheOrder) {
  const Walk walk = WalkTree(MELODARC_SOURCE_DIR);
  EXPECT_GT(walk.Files, 300);  // the walk found the sources
  for (const std::string& hit : walk.Climbing)
    ADD_FAILURE() << "include against the layer order: " << hit;
}

// In a tree of every folder the real one has, a header planted in each folder that
// includes a folder it may not use is the one finding, in each folder.
TEST(Layers, APlantedClimbingIncludeIsFoundInEveryFolder) {
  std::set<std::string> folders;
  for (const auto& top : fs::directory_iterator(MELODARC_SOURCE_DIR)) {
    const std::string name = top.path().filename().string();
    if (!top.is_directory() || kNotCode.count(name) || name.rfind("build", 0) == 0) continue;
    if (name == "tests") {
      for (const auto& sub : fs::directory_iterator(top.path()))
        if (sub.is_directory()) folders.insert("tests/" + sub.path().filename().string());
    } else {
      folders.insert(name);
    }
  }
  ASSERT_TRUE(folders.count("monitor") && folders.count("app") && folders.count("fuzz"));
  for (const std::string& folder : folders) {
    SCOPED_TRACE(folder);
    // The lowest layer it may not include (for those on top: a test's own support
    // is out of their reach, and nothing may include the tests of a layer).
    std::string target = "tests/layering";
    for (const auto& [layer, below] : kMayInclude)
      if (!AllowedFor(folder).count(layer)) target = layer;
    testing_support::TempDir tree;
    fs::create_directories(tree.Path / folder);
    std::ofstream(tree.Path / folder / "planted.h") << "#pragma once\n#include \"platform/ok.h\"\n"
                                                    << "#include \"" << target << "/x.h\"\n";
    const Walk walk = WalkTree(tree.Path);
    EXPECT_EQ(walk.Files, 1);
    ASSERT_EQ(walk.Climbing.size(), AllowedFor(folder).count("platform") ? 1u : 2u);
    EXPECT_EQ(walk.Climbing.back(), folder + "/planted.h:3: " + target + "/x.h");
  }
}

TEST(Layers, TheTableRefusesWhatClimbs) {
  struct Case {
    std::string folder, included;
    bool allowed;
  };
  const Case kCases[] = {
      {"screen", "context", true},
      {"context", "screen", false},
      {"platform", "link", false},
      {"dropfiles", "door", false},
      {"monitor", "context", false},
      {"tests/screen", "door", false},
      {"tests/screen", "tests/support", true},
      {"tests/door", "dropfiles", true},
      {"fuzz", "app", true},
      {"unknown", "platform", false},
      {"game", "check", false},
      {"check", "game", true},
      {"songs", "scores", false},
      {"scores", "game", false},
      {"game", "songs", true},
      {"app", "check", true},
      {"check", "app", false},
      {"setup", "check", true},
      {"check", "setup", false},
      {"app", "setup", true},
      {"tests/unknown", "platform", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.folder + " -> " + c.included);
    EXPECT_EQ(AllowedFor(c.folder).count(c.included) == 1, c.allowed);
  }
}

}  // namespace
