// What `melodarc setup` is asked to make: the door's directory, the BBS package it is for,
// the nodes, and who will own the files.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace setup {

enum class BbsKind : uint8_t { Synchronet, Mystic, Enigma, Wwiv, Talisman, Envy, Magicka };

struct SetupRequest {
  std::string Dir;  // the door's directory, absolute, no trailing slash
  BbsKind Kind = BbsKind::Synchronet;
  std::string KindName;  // as given after --bbs, lower case
  int16_t FirstNode = 1;
  int16_t LastNode = 1;
  std::string User;  // --user: the BBS's user, "" when not given
  std::string Root;  // the BBS's own directory: --root, or two levels above Dir
  std::string BbsName = "My BBS";
  std::string SysopFirstName = "Sysop";
  std::string SysopLastName;
};

struct ParsedSetup {
  std::optional<SetupRequest> Request;
  std::string Error;  // why the command line was refused, when Request is empty
};

// True when the first argument is "setup", in any letter case.
bool IsSetupCommand(const std::vector<std::string>& arguments);
// The arguments after "setup"; work_dir makes a relative DIR or --root absolute.
ParsedSetup ParseSetupArguments(const std::vector<std::string>& arguments,
                                const std::string& work_dir);
// The usage line and what the options mean.
std::string SetupUsage();

}  // namespace setup
