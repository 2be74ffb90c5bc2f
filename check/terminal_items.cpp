// The check of the settings for the caller's terminal: the characters it is sent
// (KARVEL_CHARSET) and the probe of its family (KARVEL_CTERM_MUSIC).
#include <string>

#include "check/check_run.h"
#include "door/start_door.h"
#include "platform/environment.h"
#include "platform/numbers.h"

namespace check {

// Joins a charset half and a probe half into one line of the run; only an unknown KARVEL_CHARSET
// makes it a warning.
void CheckTerminalSettings(CheckRun& run) {
  const platform::Environment& env = run.D.Io.Env;
  // The same test as in DetectCterm: only 0 turns the probe off, so an unset or empty variable
  // leaves it on.
  const bool probe = platform::Trim(platform::EnvOrEmpty(env, "KARVEL_CTERM_MUSIC")) != "0";
  std::string text;
  Verdict verdict = Verdict::Ok;
  switch (door::ReadCharsetSetting(env)) {
    case door::CharsetSetting::Auto:
      // Without the probe DetectCterm returns before the cursor test that could set Utf8Terminal,
      // so auto ends at CP437.
      text = probe ? "KARVEL_CHARSET=auto: each ANSI caller's terminal is asked, UTF-8 or CP437"
                   : "KARVEL_CHARSET=auto and no probe: every caller is sent CP437";
      break;
    case door::CharsetSetting::Cp437:
      text = "KARVEL_CHARSET=cp437: every caller is sent CP437";
      break;
    case door::CharsetSetting::Utf8:
      text = "KARVEL_CHARSET=utf8: every remote caller is sent UTF-8";
      break;
    case door::CharsetSetting::Unknown:
      verdict = Verdict::Warn;
      text = "KARVEL_CHARSET=" + platform::Trim(platform::EnvOrEmpty(env, "KARVEL_CHARSET")) +
             " is not auto, cp437 or utf8: taken as auto";
      break;
  }
  // Holds for every charset: a fixed cp437 or utf8 drops only the letter test, ESC [ c is still
  // sent.
  text += probe ? "; the terminal's family is asked (ESC [ c), CTerm's tunes open with ESC [ |"
                : "; KARVEL_CTERM_MUSIC=0: no probe, every tune as stored (ESC [ M)";
  Add(run, verdict, "caller's terminal", text);
}

}  // namespace check
