// The score file's strict reader on arbitrary bytes: every record it accepts is written
// back to the same line, a game added reads back, and the bulletin of what it read keeps
// its shape.
#include <cstdlib>
#include <string_view>

#include "scores/hall_of_fame.h"
#include "scores/score_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const scores::ScoreFileText file = scores::ParseScoreFile(bytes);
  if (file.BadLine != 0 && !file.Records.empty()) abort();
  for (const scores::ScoreRecord& r : file.Records) {
    const scores::ScoreFileText again = scores::ParseScoreFile(scores::ScoreLine(r));
    if (again.Records.size() != 1 || scores::ScoreLine(again.Records[0]) != scores::ScoreLine(r))
      abort();
  }
  const platform::LocalTime now{2026, 12, 22, 10, 5, 0};
  if (file.BadLine == 0) {
    const scores::GameAdded added =
        scores::AddGame(file, {.When = now, .Node = 1, .Credits = 1, .Caller = "Fuzz"});
    if (scores::ParseScoreFile(added.Bytes).BadLine != 0) abort();
  }
  const std::string bulletin = scores::RenderHallOfFame(
      scores::MakeHallOfFame(file, {.WholeFile = true}, scores::kMostRanked, now), size % 2 == 0);
  if (bulletin.empty()) abort();
  return 0;
}
