// The call's running result, kept in GameState song by song, and how it is handed on
// when the call ends: a line in melodarc.log and a game in melodarc.scores, whichever
// way the call ends (the caller's quit, F8, a time-out, a hang-up, a trapped failure).
//
// The door's ends (LeaveDoor, CarrierLost) cannot reach the game: they leave by throwing
// the door's end values, and LeaveDoor notes in d.End why. RunGame catches every end at
// its top, runs RecordCall with what it caught and throws it on. The game's own finish
// records before LeaveDoor, so that it can show a new month's best.
#pragma once
#include <exception>
#include <string>

#include "context/door_context.h"
#include "game/game_state.h"
#include "scores/score_record.h"

namespace game {

// A song's wager settled: Winnings, the songs played and named, and MODUSER.DAT at once,
// so that an end right after the song (F8, a hang-up) never loses its credits.
void SettleSong(DoorContext& d, GameState& g, bool named);

// The game of this call as the log holds it and the score file adds it, at now.
scores::GameResult CallRecord(const DoorContext& d, const GameState& g,
                              const platform::LocalTime& now);
// The log's word for how the call ended: the door's own note in d.End first, else what
// was caught (nullptr: the game's own finish).
std::string HowItEnded(const DoorContext& d, std::exception_ptr caught);

// Writes the log line and adds the score, once a call; a failure is logged in KARVEL.ERR
// and the call ends as it would have. Fast and bounded, so that a hang-up still ends
// the door within milliseconds. Returns the score's news (false when not written).
struct Recorded {
  bool BeatsMonthsBest = false;
  double MonthTotal = 0;
};
Recorded RecordCall(DoorContext& d, GameState& g, std::string_view how);
// The line at the finish for a caller whose game made the month's best total.
std::string MonthsBestLine(double month_total);

}  // namespace game
