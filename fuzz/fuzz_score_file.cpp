// The score file's strict reader on arbitrary bytes: every record it accepts is written
// back to the same line, a game added reads back, and the bulletin of what it read keeps
// its shape.
#include <cstdlib>
#include <string_view>

#include "game/hall_of_fame.h"
#include "game/score_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const game::ScoreFileText file = game::ParseScoreFile(bytes);
  if (file.BadLine != 0 && !file.Records.empty()) abort();
  for (const game::ScoreRecord& r : file.Records) {
    const game::ScoreFileText again = game::ParseScoreFile(game::ScoreLine(r));
    if (again.Records.size() != 1 || game::ScoreLine(again.Records[0]) != game::ScoreLine(r))
      abort();
  }
  const platform::LocalTime now{2026, 12, 22, 10, 5, 0};
  if (file.BadLine == 0) {
    const game::GameAdded added =
        game::AddGame(file, {.When = now, .Node = 1, .Credits = 1, .Caller = "Fuzz"});
    if (game::ParseScoreFile(added.Bytes).BadLine != 0) abort();
  }
  const std::string bulletin = game::RenderHallOfFame(
      game::MakeHallOfFame(file, {.WholeFile = true}, game::kMostRanked, now), size % 2 == 0);
  if (bulletin.empty()) abort();
  return 0;
}
