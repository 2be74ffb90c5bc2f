// melodarc.log in the door's directory: one line for every call, appended in one write
// so that the lines of several nodes never mix:
//
//   2026-12-22 10:05:00 node 1 quit played 5 named 3 credits +30 terminal vt cp437 caller Jane
//   Caller
//
// The caller's terminal family (cterm, icyterm, ftelnet, vt, none, other; local for a
// call at the sysop's keyboard, unasked when the probe did not run) and the characters
// it was sent (cp437, utf8) stand before the caller, whose name runs to the line's end.
// Lines of older doors have no terminal.
//
// How the call ended is one word: quit, sysop (F8), timeout (the keyboard), time-up
// (the caller's minutes), hang-up (the carrier or a signal from the BBS), error-N (a
// trapped failure of error number N, in KARVEL.ERR) or ended (any other end).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "scores/score_record.h"

namespace scores {

constexpr const char* kGameLogName = "melodarc.log";

struct LoggedTerminal {
  std::string Family;  // as above
  bool Utf8 = false;
};

// The line, CR LF ended; how is one of the words above.
std::string GameLogLine(const GameResult& call, std::string_view how,
                        const LoggedTerminal& terminal);

// What a line says of its call's time and terminal; nullopt for a line that is no call
// of this log. An older line reads with an empty Family.
struct LoggedCall {
  platform::LocalTime When;
  LoggedTerminal Terminal;
};
std::optional<LoggedCall> ReadGameLogLine(std::string_view line);

}  // namespace scores
