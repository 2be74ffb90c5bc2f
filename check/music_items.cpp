// The check of how the board's callers take the tunes (KARVEL_MUSIC).
#include <string>

#include "check/check_run.h"
#include "game/hearing.h"
#include "platform/environment.h"
#include "platform/numbers.h"

namespace check {

void CheckMusicSetting(CheckRun& run) {
  const platform::Environment& env = run.D.Io.Env;
  const std::string value = platform::Trim(platform::EnvOrEmpty(env, "KARVEL_MUSIC"));
  // An unreadable value ends the check with a warning, so the findings below speak only of
  // settings that were understood.
  if (!game::ReadMusicSetting(value)) {
    Add(run, Verdict::Warn, "tunes",
        "KARVEL_MUSIC=" + value + " is not ask, always or never: taken as ask");
    return;
  }
  const game::MusicSetting setting =
      game::BoardMusicSetting(value, platform::EnvOrEmpty(env, "KARVEL_CTERM_MUSIC"));
  // Here Always came from KARVEL_CTERM_MUSIC, not from KARVEL_MUSIC. This must come before the
  // switch, whose Always text would name a KARVEL_MUSIC=always that nobody set.
  if (value.empty() && setting == game::MusicSetting::Always) {
    Add(run, Verdict::Ok, "tunes",
        "KARVEL_CTERM_MUSIC=0 and no KARVEL_MUSIC: every caller is sent the tunes as stored, "
        "nobody is asked");
    return;
  }
  // The switch goes by the resolved setting and not by the text of the variable, so an empty
  // KARVEL_MUSIC is reported under the setting it resolves to.
  switch (setting) {
    case game::MusicSetting::Ask:
      Add(run, Verdict::Ok, "tunes",
          "KARVEL_MUSIC=ask: CTerm callers hear the tunes, fTelnet callers see them drawn; "
          "every other caller is asked once, the answer kept in melodarc.callers");
      break;
    case game::MusicSetting::Always:
      Add(run, Verdict::Ok, "tunes",
          "KARVEL_MUSIC=always: every caller is sent the tunes as ANSI music, nobody is asked");
      break;
    case game::MusicSetting::Never:
      Add(run, Verdict::Ok, "tunes",
          "KARVEL_MUSIC=never: every caller sees the tunes drawn note by note, no music is sent");
      break;
  }
}

}  // namespace check
