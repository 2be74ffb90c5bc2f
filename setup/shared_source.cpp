/*
 * Builds the candidate paths from the program's path alone, without checking that they exist:
 * "/usr/bin/melodarc" gives "/usr/share/melodarc/NAME" first.
 */
#include "setup/shared_source.h"

#include <filesystem>

namespace setup {

std::vector<std::string> SharedFileCandidates(const std::string& program, const std::string& name) {
  const std::filesystem::path bin = std::filesystem::path(program).parent_path();
  return {(bin.parent_path() / "share" / "melodarc" / name).string(), (bin / name).string(),
          (bin.parent_path() / "data" / name).string()};
}

}  // namespace setup
