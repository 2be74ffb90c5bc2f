// The program's identity, the choice of mode, and the game from start-up to the loop.
#include <array>
#include <string>

#include "context/error_lines.h"
#include "door/prompts.h"
#include "door/start_door.h"
#include "game/call_result.h"
#include "game/game.h"
#include "game/wager_rules.h"
#include "platform/console/console.h"
#include "platform/console/screen_model.h"
#include "platform/exits.h"
#include "platform/files/files.h"
#include "platform/numbers.h"
#include "screen/box.h"
#include "screen/local_screen.h"
#include "screen/print_coded.h"

namespace game {

namespace {

// The array's size must match the number of lines: one line too few leaves a null pointer at the
// end, which ShowInstructions would turn into a std::string, and one too many does not compile.
constexpr std::array<const char*, 17> kInstructions = {
    "    'Melodarc' can be played with or without ansi graphics, and",
    " with or without ansi music telecommunications program.  However, play is",
    " GREATLY enhanced by using a terminal program that supports ansi music.",
    " INSTRUCTIONS:  Pretty simple actually.  You will first be given a clue",
    " about the song.  Then, a few notes of that song will be played.",
    " ATTENTION: When the tune is played, if your terminal program DOESN'T",
    " support Ansi Music you WILL GET A LINE OF FUNNY CHARACTERS.",
    " After the clue and the tune, you will be given a HINT.  With the HINT,",
    " each letter of the answer is represented by a * .  As an Example:",
    " @HINT:@   {****** *********{",
    " @ANSWER:@ {YELLOW SUBMARINE{",
    " After the HINT you will be given three attempts to guess the TITLE",
    " THE SONG.",
    "        You will also be given the chance to bet 'Credits' on a Tune. If You",
    " Guess correctly then Credits will be Added to Your Account. If You do not",
    " Correctly guess the Song then Credits will be Subtracted.  Added/Subtracted",
    " credits will be reflected on the BBS.",
};

constexpr std::array<const char*, 2> kProductLines = {
    "                 Melodarc 2.0.0 - Name That Tune for Your BBS",
    "          Traditional tunes, ANSI music, and credits on every song",
};

void ShowTitleScreen(DoorContext& d) {
  screen::ClearScreen(d, 0);
  std::string name = (d.Caller.AnsiMode != 0) ? "ansi.mus" : "ascii.mus";
  // The inner error line gives a failed title file its own advice, TitleScreenAdvice, rather than
  // that of the kGameStart stretch around it.
  platform::AtErrorLine(lines::kGameDisplay, [&] { door::DisplayFile(d, name, 0, 0); });
  screen::BoxArgs box{.Top = 8,
                      .Left = 10,
                      .Bottom = 17,
                      .Right = 70,
                      .Style = 1,
                      .FrameFore = 9,
                      .FrameBack = 0,
                      .FillFore = 8,
                      .FillBack = 0,
                      .FillChar = 32,
                      .ShadowBack = 0,
                      .Title = "",
                      .TitleFore = 0,
                      .TitleBack = 0};
  screen::DrawBox(d, box);
  door::PressEnter(d);
}

void ShowInstructions(DoorContext& d, GameState& g) {
  screen::ClearScreen(d, 0);
  const std::string rule(77, '=');
  Say(d, g, rule, 8);
  for (const char* line : kProductLines) Say(d, g, line, 13);
  Say(d, g, rule, 8);
  for (const char* line : kInstructions) Say(d, g, line, 3);
  // Asked once and kept, so that the line offering M and the test of the key below cannot
  // disagree.
  const bool offered = HearingChangeOffered(d, g);
  if (offered)
    Say(d, g, " TUNES: type M, then ENTER, to tell the game again whether you hear them.", 11);
  door::PressEnter(d);
  // PressEnter leaves what was typed in KeyBuffer, so " m " counts as M; anything else goes on to
  // the game.
  if (!offered || platform::UpperCase(platform::Trim(d.Input.KeyBuffer)) != "M") return;
  ChangeHearing(d, g);
  door::PressEnter(d);
}

// From "Detecting Graphics.." to the end of the call.
void PlayCall(DoorContext& d, GameState& g) {
  // The order matters here: ColorMode depends on the AnsiMode that follows detection, LoadHearing
  // needs the terminal to be known, and the title screen picks ansi.mus or ascii.mus by AnsiMode.
  screen::ClearScreen(d, 0);
  g.MessageText = "\xFE";
  // Keeps the cursor on the line, so that "Detecting Graphics.." follows the block character in
  // its own colour.
  g.StayOnLine = 0;
  SayLine(d, g, 8);
  Say(d, g, "Detecting Graphics..", 3);
  door::DetectAnsi(d);
  door::DetectCterm(d);
  if (d.Caller.AnsiMode != 0) d.Caller.ColorMode = -1;
  LoadHearing(d, g);

  platform::AtErrorLine(lines::kGameStart, [&] {
    ShowTitleScreen(d);
    ShowInstructions(d, g);
    screen::ClearScreen(d, 0);
    g.Winnings = 0;
    WagerLoop(d, g);
  });
}

}  // namespace

void SetIdentity(DoorContext& d) {
  d.Caller.DoorTitle = kDoorTitle;
  d.Caller.DoorVersion = kDoorVersion;
  d.Time.KeyboardTimeout = kKeyboardTimeout;
}

// StartDoor leaves the configuration file open at the line after those it has read, so the
// directory must be read after it and before the file is closed. A file that ends too soon fails
// in that read, under kGameStart, and gets ModUserLineAdvice. That failure lies outside the try
// block below, so no result is recorded for it.
void RunGame(DoorContext& d) {
  GameState g;
  screen::ClearLocalScreen(d);
  door::StartDoor(d);
  // The configuration file's next line names the directory of MODUSER.DAT; a local
  // call opens no configuration file and writes it in the current directory.
  platform::AtErrorLine(lines::kGameStart, [&] {
    if (d.Startup.ConfigFile.Open) g.ModUserDir = platform::ReadLine(d.Startup.ConfigFile);
  });
  g.StartCredits = CreditsFromCommand(d.Startup.CommandText);
  platform::CloseTextFile(d.Startup.ConfigFile);

  // Whichever way the call ends from here, its result goes to the log and the scores.
  try {
    // WagerLoop ends in FinishGame, which does not return, so an ordinary end of the game does not
    // come back to this line either.
    PlayCall(d, g);
  } catch (...) {
    // Recorded inside the handler because HowItEnded needs the exception in flight, and because g,
    // which holds the result, is destroyed once the exception leaves this function. The bare throw
    // then passes the same exception on to RunProgram, which still has to end the call.
    RecordCall(d, g, HowItEnded(d, std::current_exception()));
    throw;
  }
}

}  // namespace game
