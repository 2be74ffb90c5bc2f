// What the sysop is told when a failure of the game's own ends a call: MODUSER.DAT, the
// song file, the title screens. The door asks this first (door/failure_advice.h).
#pragma once
#include <string>

#include "door/failure_advice.h"

namespace game {

// The advice for the game's stretches (ErrorLine kGameStart on); empty for any other.
std::string FailureAdvice(const door::FailureFacts& facts);

constexpr door::ProgramAdvice kFailureAdvice{
    .LaterConfigLines = "the MODUSER.DAT directory",  // configuration line 5
    .ForFailure = FailureAdvice,
};

}  // namespace game
