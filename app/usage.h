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
// readme: where the README is to be read ("" when not found: named without a path).
std::string UsageText(const std::string& readme = "");
// The installed README, PREFIX/share/doc/melodarc/README.md beside PREFIX/bin/melodarc, or
// the source tree's beside a build directory's program; "" when neither is there.
std::string FindReadme(const std::string& program_path);
std::string VersionText();  // "melodarc 2.0.0"
// Help and Version on standard output, exit status 0; NoArguments: the forms on standard
// error, exit status 2 (a BBS that starts the door with nothing logs why it ended).
int ShowUsage(UsageRequest request);

}  // namespace app
