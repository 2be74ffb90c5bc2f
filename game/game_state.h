// The game's own values for the whole run, beside the DoorContext.
#pragma once
#include <cstdint>
#include <string>

#include "game/hearing.h"
#include "platform/sound.h"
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
  int32_t SongsBySight = 0;   // songs settled whose tune was shown as a piano roll
  bool CallRecorded = false;  // the log line and the score written (once a call)
  // How the caller takes the tunes: the board's KARVEL_MUSIC, the caller's answer as
  // melodarc.callers keeps it, whether the question was asked in this call.
  MusicSetting Music = MusicSetting::Ask;
  Heard Hearing = Heard::NotAsked;
  bool HearingAsked = false;
  bool SongBySight = false;        // this song's tune was shown as a piano roll
  platform::MusicState RollState;  // the notes' state from tune to tune, as on a terminal
};

}  // namespace game
