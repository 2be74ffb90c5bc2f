// The state the items of one check share: a door context filled by the door's own
// start-up steps, as far as they got, and the findings so far.
#pragma once
#include <string>
#include <vector>

#include "check/check.h"
#include "context/door_context.h"
#include "door/start_door.h"
#include "platform/exits.h"
#include "platform/shared_files.h"

namespace check {

struct CheckRun {
  DoorContext D;
  door::CommandMarkers Markers;
  bool ConfigRead = false;    // lines 1-4 of the configuration file were read
  bool DropFileRead = false;  // the drop file was read into D.Caller
  bool ModUserLineRead = false;
  std::string ModUserDir;  // the configuration's MODUSER.DAT line
  std::string User;        // who runs the check, as the door's messages name it
  std::string WorkDir;
  platform::SharedFiles Shared;  // where the song pack and the title screens are to copy
  std::string DropFileCopy;      // --drop-file: read in place of the configured drop file
  std::vector<Finding> Findings;
  std::vector<std::string> Unchecked;  // what could not be seen now
};

void Add(CheckRun& run, Verdict status, std::string item, std::string text);
// A path as the sysop finds it: relative ones under the working directory.
std::string Absolute(const CheckRun& run, const std::string& path);
// The door's own line for this failure, as a call would tell the sysop.
std::string DoorAdvice(const CheckRun& run, const platform::TrappedError& error);

// The call's items: the command line, the configuration file, the DOS drives, the drop
// file and its values, then CheckConnectionAndConsole.
void CheckCall(CheckRun& run);
// The connection a call would take and the sysop's console.
void CheckConnectionAndConsole(CheckRun& run);
// KARVEL_CHARSET and KARVEL_CTERM_MUSIC as a call would take them.
void CheckTerminalSettings(CheckRun& run);
// KARVEL_MUSIC as a call would take it.
void CheckMusicSetting(CheckRun& run);
// The files beside the door: MODUSER.DAT, music.dat, the title screens, the monitor
// socket, then CheckResultFiles.
void CheckFiles(CheckRun& run);
// The files that keep a call's result and its failures: the score file and its lock, the
// game log, KARVEL.ERR.
void CheckResultFiles(CheckRun& run);

// The other configuration files beside this one: none may name its drop file or its
// MODUSER.DAT directory.
void CheckOtherNodes(CheckRun& run);

}  // namespace check
