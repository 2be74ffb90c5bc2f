// The layers hold in the sources: every quoted #include of every C++ file names a folder
// that the including folder may use. The build enforces the same through each library's
// include path; this check also covers headers nothing compiles yet, the tests, the fuzz
// targets and the tools, and names the offending line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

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
    {"game", {"door", "dropfiles", "screen", "context", "monitor", "link", "platform"}},
    {"check", {"game", "door", "dropfiles", "screen", "context", "monitor", "link", "platform"}},
};

// A test folder uses its layer, what that layer may use, and the shared test support;
// the fuzz targets and the song tools sit on top of everything.
std::set<std::string> AllowedFor(const std::string& folder) {
  if (auto layer = kMayInclude.find(folder); layer != kMayInclude.end()) {
    std::set<std::string> allowed = layer->second;
    allowed.insert(folder);
    return allowed;
  }
  std::set<std::string> everything;
  for (const auto& [name, below] : kMayInclude) everything.insert(name);
  everything.insert("tests/support");
  if (folder == "fuzz" || folder == "game/tools") return everything;
  if (folder == "tests/support") return everything;  // each test links what its helpers need
  if (folder.rfind("tests/", 0) == 0) {
    const std::string tested = folder.substr(6);
    std::set<std::string> allowed =
        tested == "layering" ? std::set<std::string>{} : AllowedFor(tested);
    allowed.insert("tests/support");
    allowed.insert(folder);
    return allowed;
  }
  return {};
}

// The folder an included path lives in: "tests/support" for tests, else its first part.
std::string FolderOfInclude(const std::string& path) {
  if (path.rfind("tests/", 0) == 0) return path.substr(0, path.find('/', 6));
  if (path.rfind("game/tools/", 0) == 0) return "game/tools";
  return path.substr(0, path.find('/'));
}

std::string FolderOfSource(const fs::path& relative) {
  // The program's entry dispatches to every command: it sits on top, as the tools do.
  if (relative.generic_string() == "game/main.cpp") return "game/tools";
  const std::string text = relative.parent_path().generic_string();
  if (text.rfind("tests/", 0) == 0) return text.substr(0, text.find('/', 6));
  return text;
}

TEST(Layers, NoIncludeClimbsTheOrder) {
  const fs::path root = MELODARC_SOURCE_DIR;
  const std::regex include_line(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<std::string> climbing;
  int files = 0;
  for (const char* top : {"platform", "link", "context", "screen", "dropfiles", "door", "game",
                          "check", "tests", "fuzz"}) {
    if (!fs::exists(root / top)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      ++files;
      const fs::path relative = fs::relative(entry.path(), root);
      const std::string folder = FolderOfSource(relative);
      const std::set<std::string> allowed = AllowedFor(folder);
      std::ifstream in(entry.path());
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        std::smatch m;
        if (!std::regex_search(line, m, include_line)) continue;
        const std::string included = m[1].str();
        // A bare file name is found beside the including file: its own folder.
        if (included.find('/') == std::string::npos) continue;
        if (!allowed.count(FolderOfInclude(included)))
          climbing.push_back(relative.generic_string() + ":" + std::to_string(number) + ": " +
                             included);
      }
    }
  }
  EXPECT_GT(files, 100);  // the walk found the sources
  for (const std::string& hit : climbing)
    ADD_FAILURE() << "include against the layer order: " << hit;
}

TEST(Layers, TheTableRefusesWhatClimbs) {
  struct Case {
    std::string folder, included;
    bool allowed;
  };
  const Case kCases[] = {
      {"screen", "context", true},       {"context", "screen", false},
      {"platform", "link", false},       {"dropfiles", "door", false},
      {"tests/screen", "door", false},   {"tests/screen", "tests/support", true},
      {"tests/door", "dropfiles", true}, {"fuzz", "game", true},
      {"unknown", "platform", false},    {"game", "check", false},
      {"check", "game", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.folder + " -> " + c.included);
    EXPECT_EQ(AllowedFor(c.folder).count(c.included) == 1, c.allowed);
  }
}

}  // namespace
