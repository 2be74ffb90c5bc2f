// melodarc: the game door, or with EDITOR the song editor, with songs the song tools, or
// with scores the scores' bulletin, with terminals the share of callers' terminals.
#include <string>
#include <vector>

#include "app/usage.h"
#include "check/check.h"
#include "door/run_program.h"
#include "door/start_door.h"
#include "game/failure_advice.h"
#include "game/game.h"
#include "monitor/client.h"
#include "scores/scores_command.h"
#include "scores/terminal_share.h"
#include "setup/setup_command.h"
#include "setup/setup_request.h"
#include "songs/editor.h"
#include "songs/song_tools.h"

// Picks one program by testing the command line in order, so the first test that matches wins, and
// the game is what remains. The other programs return before any device is opened, and their
// return values become the exit status.
int main(int argc, char** argv) {
  DoorContext d;
  d.Startup.Arguments.assign(argv + 1, argv + argc);
  // Comes before the command tests because it also catches an empty command line. Each later
  // branch drops the command word: `melodarc scores --top 5` passes on only "--top" and "5".
  if (const auto usage = app::UsageRequestOf(d.Startup.Arguments)) return app::ShowUsage(*usage);
  if (monitor::IsMonitorCommand(d.Startup.Arguments))
    return monitor::RunMonitor({argv + 2, argv + argc}, platform::CaptureEnvironment());
  if (songs::IsSongsCommand(d.Startup.Arguments))
    return songs::RunSongsCommand({argv + 2, argv + argc});
  if (scores::IsScoresCommand(d.Startup.Arguments))
    return scores::RunScores({argv + 2, argv + argc});
  if (scores::IsTerminalsCommand(d.Startup.Arguments))
    return scores::RunTerminals({argv + 2, argv + argc});
  if (check::IsCheckCommand(d.Startup.Arguments))
    return check::RunCheck({argv + 2, argv + argc}, platform::CaptureEnvironment());
  if (setup::IsSetupCommand(d.Startup.Arguments))
    return setup::RunSetup({argv + 2, argv + argc}, platform::CaptureEnvironment());
  // Built before the editor test, which reads this joined text and not the separate words.
  d.Startup.CommandText = door::MakeCommandText(d.Startup.Arguments);
  game::SetIdentity(d);
  if (songs::IsEditorCommand(d.Startup.CommandText)) return songs::RunEditor(d);
  // Only a game gets here; the editor has already returned.
  door::OpenDevices(d);
  return door::RunProgram(
      d, [&] { game::RunGame(d); }, &game::kFailureAdvice);
}
