/*
 * Writes a call as one line of blank-separated words and reads the time and terminal back from
 * such a line. The writer puts the caller's name last, because it may hold blanks. The reader
 * stops at the first "caller", so a name with the word "terminal" in it is not taken for the
 * field.
 */
#include "scores/game_log.h"

#include <vector>

namespace scores {

namespace {

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < line.size()) {
    const size_t end = std::min(line.find(' ', at), line.size());
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

}  // namespace

std::string GameLogLine(const GameResult& call, std::string_view how,
                        const LoggedTerminal& terminal) {
  return DateTimeText(call.When) + " node " + std::to_string(call.Node) + " " + std::string(how) +
         " played " + std::to_string(call.SongsPlayed) + " named " +
         std::to_string(call.SongsNamed) + " credits " + CreditsText(call.Credits) + " terminal " +
         terminal.Family + (terminal.Utf8 ? " utf8" : " cp437") + " caller " +
         CallerForFiles(call.Caller) + "\r\n";
}

std::optional<LoggedCall> ReadGameLogLine(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  const std::vector<std::string_view> words = Words(line);
  // The least a call needs is date, time, "node" and its number, as in "2026-12-22 10:05:00 node
  // 1".
  if (words.size() < 4 || words[2] != "node") return std::nullopt;
  const auto when = ReadDateTime(std::string(words[0]) + " " + std::string(words[1]));
  if (!when) return std::nullopt;
  LoggedCall call{.When = *when, .Terminal = {}};
  // The first "caller" ends the fields: what follows is the name.
  for (size_t i = 4; i < words.size() && words[i] != "caller"; ++i) {
    // With no family word after "terminal", Family stays empty, as on a line without the field.
    if (words[i] == "terminal" && i + 1 < words.size() && words[i + 1] != "caller") {
      call.Terminal.Family = std::string(words[i + 1]);
      call.Terminal.Utf8 = i + 2 < words.size() && words[i + 2] == "utf8";
      break;
    }
  }
  return call;
}

}  // namespace scores
