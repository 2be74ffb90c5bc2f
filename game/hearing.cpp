/*
 * Works out what becomes of a remote caller's tune: music bytes, music bytes followed by a screen
 * repair, or a piano roll. The board's setting is read first and settles the matter unless it is
 * Ask; then the terminal family counts, and last the caller's own answer. AnswerDecides has to
 * stay in step with PlanTune, being true exactly where PlanTune gets as far as that answer.
 */
#include "game/hearing.h"

#include "platform/numbers.h"

namespace game {

std::optional<MusicSetting> ReadMusicSetting(std::string_view value) {
  const std::string word = platform::UpperCase(platform::Trim(value));
  if (word.empty() || word == "ASK") return MusicSetting::Ask;
  if (word == "ALWAYS") return MusicSetting::Always;
  if (word == "NEVER") return MusicSetting::Never;
  return std::nullopt;
}

MusicSetting BoardMusicSetting(std::string_view music, std::string_view cterm_music) {
  // The older variable counts when the newer one is blank: an unknown word such as "on" beside a
  // "0" gives Ask, not Always.
  if (platform::Trim(music).empty() && platform::Trim(cterm_music) == "0")
    return MusicSetting::Always;
  return ReadMusicSetting(music).value_or(MusicSetting::Ask);
}

bool AnswerDecides(door::TerminalFamily family, MusicSetting setting) {
  return setting == MusicSetting::Ask && family != door::TerminalFamily::Cterm &&
         family != door::TerminalFamily::Ftelnet;
}

TunePlan PlanTune(door::TerminalFamily family, Heard heard, MusicSetting setting, bool asked) {
  switch (setting) {
    case MusicSetting::Always:
      return {TuneWay::Music, false};
    case MusicSetting::Never:
      return {TuneWay::Roll, false};
    case MusicSetting::Ask:
      break;
  }
  // CTerm plays ANSI music in each of its settings; fTelnet plays none and takes
  // ESC [ M for Delete Line.
  if (family == door::TerminalFamily::Cterm) return {TuneWay::Music, false};
  if (family == door::TerminalFamily::Ftelnet) return {TuneWay::Roll, false};
  switch (heard) {
    case Heard::Yes:
      return {TuneWay::Music, false};
    case Heard::No:
      return {TuneWay::Roll, false};
    case Heard::NotAsked:
      break;
  }
  return {TuneWay::MusicMended, !asked};
}

}  // namespace game
