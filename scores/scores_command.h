// melodarc scores [--month | --all] [--ansi | --ascii] [--top N]: the hall of fame as a
// bulletin on standard output; melodarc scores --reset: a new period, the old file kept.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace scores {

// The first argument is "scores" (any letter case).
bool IsScoresCommand(const std::vector<std::string>& arguments);

struct ScoresOptions {
  bool Reset = false;
  bool WholeFile = false;  // --all; else the month of today
  bool Ansi = true;        // --ascii: false
  size_t Top = 10;
  std::string Error;  // set when the arguments are not understood
};
ScoresOptions ParseScoresOptions(const std::vector<std::string>& arguments);

// The arguments after "scores". 0 done, 1 the score file could not be had or was
// damaged (set aside; the bulletin then shows the new, empty period), 2 a usage error.
int RunScores(const std::vector<std::string>& arguments);

}  // namespace scores
