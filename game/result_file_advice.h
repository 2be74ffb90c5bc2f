// The sysop's line when a call's result could not be kept: its line in the game log
// melodarc.log, its game in the score file melodarc.scores or the score file's lock. The
// call itself ends as it would have; the line says what was lost and what to change.
#pragma once
#include <string>

#include "door/failure_advice.h"

namespace game {

// The advice for the game log's and the score file's stretches; empty for any other.
std::string ResultFileAdvice(const door::FailureFacts& facts);

}  // namespace game
