// CheckSetUp: the items in the order a call meets them.
#include "check/check.h"

#include <unistd.h>

#include "check/check_run.h"
#include "door/failure_advice.h"
#include "door/start_door.h"
#include "platform/clock.h"

namespace check {

namespace {

// The door's files are found from its working directory, and every permission is this
// user's: both must be what the BBS gives the door.
void CheckUserAndDirectory(CheckRun& run) {
  const std::string text = "user " + run.User + " in " + run.WorkDir;
  if (::geteuid() == 0) {
    Add(run, Verdict::Warn, "user and directory",
        text + ": root may read and write everything, so the permissions below prove little; "
               "run the check as the user the BBS runs the door as");
    return;
  }
  Add(run, Verdict::Ok, "user and directory",
      text + " (the user and the working directory the BBS must start the door with)");
}

}  // namespace

CheckReport CheckSetUp(const CheckOptions& options, const platform::Environment& env) {
  const std::vector<std::string>& arguments = options.CallArguments;
  CheckRun run;
  run.DropFileCopy = options.DropFileCopy;
  run.D.Io.Env = env;
  run.D.Io.Clock = platform::Clock{};
  run.D.Startup.Arguments = arguments;
  run.D.Startup.CommandText = door::MakeCommandText(arguments);
  run.Markers = door::ReadCommandMarkers(run.D.Startup.CommandText, env);
  const door::FailureFacts facts = door::FactsOfFailure(run.D, {});
  run.User = facts.User;
  run.WorkDir = facts.WorkDir;
  run.Shared = facts.Shared;
  CheckUserAndDirectory(run);
  CheckCall(run);
  CheckFiles(run);
  CheckOtherNodes(run);
  return {std::move(run.Findings), std::move(run.Unchecked)};
}

}  // namespace check
