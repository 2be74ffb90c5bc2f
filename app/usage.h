// `melodarc --help`, `-h`, `--version` and a command line with no word: the command forms
// (and the version), and no file touched.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace app {

enum class UsageRequest { Help, Version, NoArguments };

// Help for a first word --help or -h, Version for --version, NoArguments for none.
std::optional<UsageRequest> UsageRequestOf(const std::vector<std::string>& arguments);
std::string UsageText();
std::string VersionText();  // "melodarc 2.0.0"
// Help and Version on standard output, exit status 0; NoArguments: the forms on standard
// error, exit status 2 (a BBS that starts the door with nothing logs why it ended).
int ShowUsage(UsageRequest request);

}  // namespace app
