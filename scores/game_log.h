// melodarc.log in the door's directory: one line for every call, appended in one write
// so that the lines of several nodes never mix:
//
//   2026-12-22 10:05:00 node 1 quit played 5 named 3 credits +30 caller Jane Caller
//
// How the call ended is one word: quit, sysop (F8), timeout (the keyboard), time-up
// (the caller's minutes), hang-up (the carrier or a signal from the BBS), error-N (a
// trapped failure of error number N, in KARVEL.ERR) or ended (any other end).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "scores/score_record.h"

namespace scores {

constexpr const char* kGameLogName = "melodarc.log";

// The line, CR LF ended; how is one of the words above.
std::string GameLogLine(const GameResult& call, std::string_view how);

}  // namespace scores
