// melodarc: the game door, or with EDITOR the song editor, with songs the song tools, or
// with scores the scores' bulletin.
#include <string>
#include <vector>

#include "check/check.h"
#include "door/run_program.h"
#include "door/start_door.h"
#include "game/failure_advice.h"
#include "game/game.h"
#include "game/scores_command.h"
#include "game/song_tools.h"
#include "game/usage.h"
#include "monitor/client.h"

// Tries the stand-alone commands first, each returning its own exit code before any device is
// opened. The command text and the identity are set ahead of the editor test, as that test reads
// the text and both editor and game run with the identity.
int main(int argc, char** argv) {
  DoorContext d;
  d.Startup.Arguments.assign(argv + 1, argv + argc);
  if (const auto usage = game::UsageRequestOf(d.Startup.Arguments)) return game::ShowUsage(*usage);
  // The range from argv + 2 leaves out the program's name and the command word, so the tool gets
  // just its own arguments.
  if (monitor::IsMonitorCommand(d.Startup.Arguments))
    return monitor::RunMonitor({argv + 2, argv + argc}, platform::CaptureEnvironment());
  if (game::IsSongsCommand(d.Startup.Arguments))
    return game::RunSongsCommand({argv + 2, argv + argc});
  if (game::IsScoresCommand(d.Startup.Arguments)) return game::RunScores({argv + 2, argv + argc});
  if (check::IsCheckCommand(d.Startup.Arguments))
    return check::RunCheck({argv + 2, argv + argc}, platform::CaptureEnvironment());
  d.Startup.CommandText = door::MakeCommandText(d.Startup.Arguments);
  game::SetIdentity(d);
  if (game::IsEditorCommand(d.Startup.CommandText)) return game::RunEditor(d);
  door::OpenDevices(d);
  return door::RunProgram(
      d, [&] { game::RunGame(d); }, &game::kFailureAdvice);
}
