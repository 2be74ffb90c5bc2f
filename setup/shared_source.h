// Where the program's shared files are: PREFIX/share/melodarc beside an installed
// PREFIX/bin/melodarc, or, for a program run from its build directory, the song pack
// beside it and the title screens and start script in the source tree's data/.
#pragma once
#include <string>
#include <vector>

namespace setup {

// The places to look for a shared file, in order, for the program at this path.
std::vector<std::string> SharedFileCandidates(const std::string& program, const std::string& name);

}  // namespace setup
