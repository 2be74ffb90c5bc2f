// The game's own values for the whole run, beside the DoorContext.
#pragma once
#include <cstdint>
#include <string>

#include "songs/song_record.h"

namespace game {

struct GameState {
  std::string MessageText;  // what the next SayLine writes
  int16_t StayOnLine = 1;   // 0: the next SayLine ends no line
  std::string ModUserDir;   // where MODUSER.DAT goes; empty: the current directory
  double StartCredits = 0;
  double Winnings = 0;
  double Wager = 0;
  songs::SongRecord Song;  // the song buffer
  int32_t SongNumber = 0;
  uint64_t SongFileSize = 0;  // the song file's size at the last draw
  std::string LastGuess;
  // The call's result for the score file and the game log.
  int32_t SongsPlayed = 0;  // songs whose wager was settled
  int32_t SongsNamed = 0;
  bool CallRecorded = false;  // the log line and the score written (once a call)
};

}  // namespace game
