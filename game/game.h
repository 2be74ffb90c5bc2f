// The game: identity, the choice between game and editor, the main flow.
#pragma once
#include <string>
#include <vector>

#include "context/door_context.h"
#include "game/game_state.h"

namespace door {
struct InputArgs;
}

namespace game {

constexpr const char* kDoorTitle = "Zentrova's Melodarc! ";
constexpr const char* kDoorVersion = "2.0.0";
constexpr int16_t kKeyboardTimeout = 15000;

void SetIdentity(DoorContext& d);
void RunGame(DoorContext& d);  // the whole game flow; ends in LeaveDoor

// The steps of the game, in the order the flow runs them.
void SayLine(DoorContext& d, GameState& g, int16_t colour);
// MessageText = text, then SayLine; stay: the next text goes on this line.
void Say(DoorContext& d, GameState& g, std::string text, int16_t colour, bool stay = false);
void WriteModUser(DoorContext& d, const GameState& g);  // replaced whole; failures trapped
// The next song from music.dat into the song buffer; false when the file holds none.
// Failures trapped.
bool DrawNextSong(DoorContext& d, GameState& g, uint32_t seed);
// One song for the accepted Wager. False when the song file holds no song (nothing
// is shown then and Winnings stay as they are).
bool PlaySong(DoorContext& d, GameState& g);
void WagerLoop(DoorContext& d, GameState& g);  // ends in FinishGame
[[noreturn]] void FinishGame(DoorContext& d, GameState& g);

// The one-key prompts of a song (play_song.cpp): Y or N, echoed, at once.
door::InputArgs OneKeyPrompt(const char* prompt);

// The tunes for a remote caller (show_tune.cpp). LoadHearing reads KARVEL_MUSIC and the
// caller's kept answer once the terminal is known; ShowTune writes the tune of try 1-3
// after "MUSIC  : " the way the caller takes tunes, asking after the first one whether
// it was heard when that is not known; ChangeHearing asks again (the instruction
// screen's M), when HearingChangeOffered.
bool CtermMusic(const DoorContext& d);
void LoadHearing(DoorContext& d, GameState& g);
void ShowTune(DoorContext& d, GameState& g, int try_number);
bool HearingChangeOffered(const DoorContext& d, const GameState& g);
void ChangeHearing(DoorContext& d, GameState& g);

}  // namespace game
