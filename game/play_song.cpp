// One song: heading, draw, clue and tune, up to three answers with their hints.
#include <string>

#include "context/error_lines.h"
#include "door/input/input_line.h"
#include "game/call_result.h"
#include "game/game.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/exits.h"
#include "platform/numbers.h"
#include "platform/sound.h"
#include "screen/print_coded.h"
#include "songs/draw_song.h"
#include "songs/song_file.h"
#include "songs/song_text.h"

namespace game {

namespace {

// Sets neither MaxLength nor ReturnWhenFull, unlike OneKeyPrompt, since a title is a whole line of
// text.
door::InputArgs AnswerPrompt() {
  return {.TimeLimit = 180,
          .EchoForeground = 14,
          .EchoBackground = 1,
          .Prompt = "ANSWER : ",
          .PromptForeground = 11,
          .Echo = 1};
}

// The columns from the tracked cursor to the row's end: the fields' blank padding is
// shown up to there, never wrapped onto the next row.
size_t ColumnsLeft(const DoorContext& d) { return static_cast<size_t>(81 - d.Cursor.CursorCol); }

void ShowSong(DoorContext& d, GameState& g, int try_number) {
  Say(d, g, "CLUE   : ", 11, true);
  // The room is measured after the label has moved the cursor: from column 1 the nine characters
  // of "CLUE   : " lead to column 10, which leaves 81 - 10 = 71 columns.
  Say(d, g, songs::ShownClue(g.Song.Clue, ColumnsLeft(d)), 14);
  Say(d, g, "MUSIC  : ", 11, true);
  const std::string play_text = songs::PlayText(g.Song.Music);
  if (d.Caller.BaudText != "LOCAL") {
    ShowTune(d, g, try_number);
  } else {
    platform::PlayMusic(d.Io.Tone, play_text);
  }
  screen::NewLines(d, 1);
}

// Writes the hint one character at a time, as each has its own colour, and stays on the line
// throughout; the caller ends the row with NewLines.
void ShowHint(DoorContext& d, GameState& g, int hint_number) {
  Say(d, g, "HINT   : ", 11, true);
  for (const songs::HintPiece& piece :
       songs::HintPieces(songs::AnswerText(g.Song), g.LastGuess, hint_number))
    Say(d, g, std::string(1, piece.Character), piece.Colour, true);
}

// Leaves the typed text in LastGuess when keep_guess is set, for the next ShowHint to compare with
// the answer. The third try passes false, as no hint follows it.
bool AnswerIsRight(DoorContext& d, GameState& g, bool keep_guess) {
  door::InputLine(d, AnswerPrompt());
  if (keep_guess) g.LastGuess = d.Input.KeyBuffer;
  return songs::AnswerMatches(d.Input.KeyBuffer, songs::AnswerText(g.Song));
}

// Just N or n declines; an empty line or another key counts as going on.
bool Declines(DoorContext& d, const char* prompt) {
  door::InputLine(d, OneKeyPrompt(prompt));
  return platform::UpperCase(d.Input.KeyBuffer) == "N";
}

// At 12:00:01 the seconds give 43201 * 1000 and the clock adds 0 to 999. The day's last second
// gives at most 86,399,999, well within 32 bits. The milliseconds come from the monotonic clock,
// so they are not the fraction of that same second.
uint32_t TimeOfDaySeed(const DoorContext& d) {
  // Seconds since midnight, with the milliseconds so that two songs within one second
  // still draw apart.
  return static_cast<uint32_t>(platform::SecondsOfDay(d.Io.Clock)) * 1000u +
         static_cast<uint32_t>(platform::MonotonicMs(d.Io.Clock) % 1000);
}

}  // namespace

// A length of 1 together with ReturnWhenFull ends the input at the first key, without ENTER.
door::InputArgs OneKeyPrompt(const char* prompt) {
  return {.MaxLength = 1,
          .TimeLimit = 180,
          .EchoForeground = 14,
          .EchoBackground = 1,
          .ReturnWhenFull = 1,
          .Prompt = prompt,
          .PromptForeground = 3,
          .Echo = 1};
}

// True means that a song was played and settled, not that it was guessed. Once a song is drawn,
// each way out calls SettleSong exactly once; a new return must do the same, or the wager stays
// open.
bool PlaySong(DoorContext& d, GameState& g) {
  if (!DrawNextSong(d, g, TimeOfDaySeed(d))) return false;

  screen::ClearScreen(d, 0);
  Say(d, g, std::string(22, ' ') + "Can you Melodarc!?", 14);
  Say(d, g, std::string(76, '_'), 8);
  screen::NewLines(d, 2);
  // This song's wager is not settled yet, so the sum shown is that of the songs before it.
  Say(d, g, "@You're winnings today is@ " + platform::NumberText(g.Winnings) + " @Credits!@", 15);
  screen::NewLines(d, 2);

  bool right = false;
  // Cleared once per song and not per try, so a piano roll shown at any try still counts when the
  // song is settled.
  g.SongBySight = false;
  ShowSong(d, g, 1);
  ShowHint(d, g, 1);
  screen::NewLines(d, 1);
  right = AnswerIsRight(d, g, true);
  if (!right) {
    screen::NewLines(d, 1);
    Say(d, g, "Wrong-- ", 12, true);
    if (Declines(d, " Want to Try Again [^Y^/^N^]? ")) {
      // Giving up settles the song as not guessed, just like a third wrong answer.
      SettleSong(d, g, false);
      return true;
    }
    screen::NewLines(d, 1);
    ShowSong(d, g, 2);
    ShowHint(d, g, 2);
    screen::NewLines(d, 1);
    right = AnswerIsRight(d, g, true);
  }
  if (!right) {
    screen::NewLines(d, 1);
    if (Declines(d, " ^Wrong^ -- Want a Final Try [^Y^/^N^] ? ")) {
      SettleSong(d, g, false);
      return true;
    }
    screen::NewLines(d, 1);
    ShowSong(d, g, 3);
    ShowHint(d, g, 3);
    screen::NewLines(d, 1);
    right = AnswerIsRight(d, g, false);
    if (!right) {
      // Settled before it is shown: a hang-up while the line goes out keeps the result.
      SettleSong(d, g, false);
      screen::NewLines(d, 2);
      Say(d, g, " Sorry... that was incorrect. ", 12);
      return true;
    }
  }
  SettleSong(d, g, true);
  Say(d, g, " That's Right!", 12);
  return true;
}

}  // namespace game
