// Whether a caller hears the tunes, and so what a tune becomes for them: the music bytes
// as they are, the music bytes with the screen put right after them (a terminal may have
// taken ESC [ M for Delete Line), or a piano roll instead of any music byte.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "context/terminal_family.h"

namespace game {

// What a caller last answered to "Did you hear a tune?", kept between calls.
enum class Heard : uint8_t { NotAsked, Yes, No };

// The sysop's KARVEL_MUSIC for the whole board.
enum class MusicSetting : uint8_t { Ask, Always, Never };
// "ask" (or unset), "always", "never", in any letter case with blanks around; nullopt
// for anything else.
std::optional<MusicSetting> ReadMusicSetting(std::string_view value);
// The setting a call takes from KARVEL_MUSIC and KARVEL_CTERM_MUSIC: with no KARVEL_MUSIC,
// KARVEL_CTERM_MUSIC=0 keeps the classic byte stream for everyone (always); a value not
// known is ask.
MusicSetting BoardMusicSetting(std::string_view music, std::string_view cterm_music);

enum class TuneWay : uint8_t {
  Music,        // the terminal plays the tune
  MusicMended,  // it may or may not: the tune, SI, then the rows a Delete Line moves again
  Roll,         // it does not: no music byte, the tune as a piano roll
};

struct TunePlan {
  TuneWay Way = TuneWay::Music;
  bool Ask = false;  // ask "Did you hear a tune?" after it
};

// The plan for a remote caller's tune. asked: the question has had its answer (or its
// time-out) in this call already.
TunePlan PlanTune(door::TerminalFamily family, Heard heard, MusicSetting setting, bool asked);

// True when what the caller answers decides (the instruction screen's key to change it
// is offered then): the board asks, and the terminal is neither CTerm nor fTelnet.
bool AnswerDecides(door::TerminalFamily family, MusicSetting setting);

}  // namespace game
