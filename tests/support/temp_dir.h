// A fresh temporary directory for a unit test, removed when the test's object goes.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

namespace testing_support {

struct TempDir {
  std::filesystem::path Path;
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "melodarc-XXXXXX").string();
    Path = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
  std::string operator/(const std::string& name) const { return (Path / name).string(); }
};

}  // namespace testing_support
