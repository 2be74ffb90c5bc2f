/*
 * Turns typed replies and amounts into verdicts and file text, keeping no state; the wager loop
 * acts on the results.
 */
#include "game/wager_rules.h"

#include <cfloat>
#include <cmath>

#include "platform/numbers.h"

namespace game {

WagerVerdict JudgeWager(double wager, double balance) {
  // NaN fails every comparison below and would otherwise end up Accepted.
  if (std::isnan(wager)) return WagerVerdict::Illegal;
  if (wager == 0) return WagerVerdict::Finish;
  // Tested before the sign, so with a balance of -50 a wager of -10 is TooMany, not Illegal.
  if (wager > balance) return WagerVerdict::TooMany;
  if (wager < 0) return WagerVerdict::Illegal;
  return WagerVerdict::Accepted;
}

double CreditsFromCommand(std::string_view command_text) {
  const size_t star = command_text.find('*');
  // "A*B*5" leaves "B*5", as only the first star splits.
  const std::string_view behind =
      (star == std::string_view::npos) ? command_text : command_text.substr(star + 1);
  return platform::ReadNumber(platform::TrimLeft(behind));
}

std::string ModUserText(double winnings) { return platform::NumberText(winnings) + "\r\n"; }

std::string ModUserDosPath(const std::string& mod_user_dir) {
  // A bare name, because a leading backslash would mean the root directory.
  if (mod_user_dir.empty()) return "MODUSER.DAT";
  return mod_user_dir + "\\MODUSER.DAT";
}

AfterSong AfterSongChoice(std::string_view reply) {
  if (reply == "Y" || reply == "y") return AfterSong::Again;
  if (reply == "N" || reply == "n") return AfterSong::Finish;
  return AfterSong::AskAgain;
}

}  // namespace game
