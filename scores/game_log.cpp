#include "scores/game_log.h"

namespace scores {

std::string GameLogLine(const GameResult& call, std::string_view how) {
  return DateTimeText(call.When) + " node " + std::to_string(call.Node) + " " + std::string(how) +
         " played " + std::to_string(call.SongsPlayed) + " named " +
         std::to_string(call.SongsNamed) + " credits " + CreditsText(call.Credits) + " caller " +
         CallerForFiles(call.Caller) + "\r\n";
}

}  // namespace scores
