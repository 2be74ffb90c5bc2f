// What each BBS package needs of the door: where it writes the drop file for a node, where
// that node's MODUSER.DAT goes, and the BBS's side of the set-up in the package's own
// format (a menu entry, a doors list, or the fields of its configuration program).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "setup/setup_request.h"

namespace setup {

struct NodePaths {
  std::string DropFile;
  std::string ModUserDir;
  bool ModUserDirIsTheBbs = false;  // the BBS's own node directory: the door makes none
};
NodePaths NodePathsOf(const SetupRequest& request, int16_t node);

// The configuration file of a node: drop file, BBS name, sysop, MODUSER.DAT directory.
std::string NodeConfiguration(const SetupRequest& request, int16_t node);
std::string NodeConfigurationName(int16_t node);  // "node1.cfg"

struct BbsSideFile {
  std::string Name;  // in the door's directory
  std::string Content;
};
struct BbsSide {
  std::vector<BbsSideFile> Files;
  std::string WhereToPutIt;      // one or more lines, each ending in LF
  bool UsesStartScript = false;  // the package runs run.sh with the node number as $1
};
BbsSide BbsSideOf(const SetupRequest& request);

// The words the BBS puts on the door's command line for this node, the credits standing
// for whatever the BBS passes.
std::vector<std::string> CallWords(int16_t node);

}  // namespace setup
