// `melodarc setup DIR --bbs KIND [--nodes N-M] [--user USER] ...`: makes the door's
// directory, writes the BBS's side of the set-up beside it, and checks every node.
#pragma once
#include <string>
#include <vector>

#include "platform/environment.h"

namespace setup {

// arguments: those after "setup". 0 when every node's check passes, 1 when something
// could not be made or a check fails, 2 for a command line it does not take.
int RunSetup(const std::vector<std::string>& arguments, const platform::Environment& env);

}  // namespace setup
