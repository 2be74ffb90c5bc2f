/*
 * Prints the message held in the game state, ending the line unless StayOnLine was cleared;
 * SayLine sets that flag again, so it lasts one message.
 */
#include "game/game.h"
#include "screen/print_coded.h"

namespace game {

void SayLine(DoorContext& d, GameState& g, int16_t colour) {
  screen::PrintCoded(
      d, std::string_view(g.MessageText),
      {.Foreground = colour, .NewLine = static_cast<int16_t>(g.StayOnLine == 1), .ColorCodes = 1});
  g.StayOnLine = 1;
}

void Say(DoorContext& d, GameState& g, std::string text, int16_t colour, bool stay) {
  g.MessageText = std::move(text);
  if (stay) g.StayOnLine = 0;
  SayLine(d, g, colour);
}

}  // namespace game
