// The check of how the board's callers take the tunes (KARVEL_MUSIC).
#include <string>

#include "check/check_run.h"
#include "game/hearing.h"
#include "platform/environment.h"
#include "platform/numbers.h"

namespace check {

void CheckMusicSetting(CheckRun& run) {
  const std::string value = platform::Trim(platform::EnvOrEmpty(run.D.Io.Env, "KARVEL_MUSIC"));
  const auto setting = game::ReadMusicSetting(value);
  if (!setting) {
    Add(run, Verdict::Warn, "tunes",
        "KARVEL_MUSIC=" + value + " is not ask, always or never: taken as ask");
    return;
  }
  switch (*setting) {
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
