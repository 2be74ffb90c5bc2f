// The loop of balance, wager, song and "another one?", and the finish.
#include <string>

#include "context/error_lines.h"
#include "door/input/input_line.h"
#include "door/leave_door.h"
#include "door/prompts.h"
#include "game/call_result.h"
#include "game/game.h"
#include "game/wager_rules.h"
#include "platform/descriptor.h"
#include "platform/exits.h"
#include "platform/files/files.h"
#include "platform/numbers.h"
#include "platform/shared_files.h"
#include "scores/credits.h"
#include "screen/print_coded.h"
#include "songs/draw_song.h"
#include "songs/song_file.h"

namespace game {

namespace {

// The sysop learns of a missing song file on standard error, which BBS packages log; the
// caller is told there are no songs.
void TellSysopNoSongFile(const std::string& path) {
  const std::string line = "melodarc: there is no song file " + songs::ShownSongPath(path) +
                           ": copy the song pack " + platform::FindSharedFiles().SongPack +
                           " there, or make one with \"melodarc songs import\"\n";
  [[maybe_unused]] const bool written = platform::WriteAll(2, line);
}

bool FileHoldsSong(const DoorContext& d) {
  const std::string path = songs::SongFilePath();
  if (songs::SongFileMissing(path)) {
    TellSysopNoSongFile(path);
    return false;
  }
  return platform::AtErrorLine(lines::kGameSongFile, [&] {
    return songs::DrawSong(path, static_cast<uint32_t>(platform::SecondsOfDay(d.Io.Clock)))
        .has_value();
  });
}

[[noreturn]] void NoSongs(DoorContext& d, GameState& g) {
  Say(d, g, "There are no songs to play.", 12);
  door::PressEnter(d);
  FinishGame(d, g);
}

bool AnotherOne(DoorContext& d, GameState& g) {
  for (;;) {
    screen::NewLines(d, 1);
    door::InputLine(d, {.MaxLength = 1,
                        .TimeLimit = 180,
                        .EchoForeground = 14,
                        .EchoBackground = 1,
                        .ReturnWhenFull = 1,
                        .Prompt = " Earnings: " + platform::NumberText(g.Winnings) +
                                  " Want to try another one [@Y@/@N@] ? ",
                        .PromptForeground = 9,
                        .Echo = 1});
    switch (AfterSongChoice(d.Input.KeyBuffer)) {
      case AfterSong::Again:
        return true;
      case AfterSong::Finish:
        return false;
      case AfterSong::AskAgain:
        break;
    }
  }
}

}  // namespace

void WriteModUser(DoorContext& d, const GameState& g) {
  platform::AtErrorLine(lines::kGameModUser, [&] {
    platform::ReplaceWhole(platform::HostPath(d.Io.Paths, ModUserDosPath(g.ModUserDir), d.Io.Env),
                           ModUserText(g.Winnings),
                           {.MakeDirectory = true, .InPlaceWhenNotReplaceable = true});
  });
}

void WagerLoop(DoorContext& d, GameState& g) {
  for (;;) {
    WriteModUser(d, g);
    screen::ClearScreen(d, 0);
    if (!FileHoldsSong(d)) NoSongs(d, g);
    const double balance = scores::AddCredits(g.StartCredits, g.Winnings);
    Say(d, g,
        "You currently Have " + platform::NumberText(balance) + ". How Many Do You Want to Wager: ",
        11);
    door::InputLine(d, {.TimeLimit = 180,
                        .EchoForeground = 14,
                        .EchoBackground = 1,
                        .Prompt = "Enter 0 to Quit And Return To BBS : ",
                        .PromptForeground = 11,
                        .Echo = 1});
    g.Wager = platform::ReadNumber(d.Input.KeyBuffer);
    switch (JudgeWager(g.Wager, balance)) {
      case WagerVerdict::Finish:
        FinishGame(d, g);
      case WagerVerdict::TooMany:
        Say(d, g, "Sorry; You don't have that many credits.", 12);
        door::PressEnter(d);
        continue;
      case WagerVerdict::Illegal:
        Say(d, g, "Illegal Wager", 12);
        door::PressEnter(d);
        continue;
      case WagerVerdict::Accepted:
        break;
    }
    // The file may have lost its songs since the check (the editor on another node).
    if (!PlaySong(d, g)) NoSongs(d, g);
    if (!AnotherOne(d, g)) FinishGame(d, g);
  }
}

void FinishGame(DoorContext& d, GameState& g) {
  screen::ClearScreen(d, 0);
  WriteModUser(d, g);
  const Recorded news = RecordCall(d, g, "quit");
  Say(d, g, "@Your Total Winnings/Losses Were :@ " + platform::NumberText(g.Winnings), 12);
  if (news.BeatsMonthsBest) Say(d, g, MonthsBestLine(news.MonthTotal), 14);
  door::LeaveDoor(d, "Y", door::CallEnd::Quit);
}

}  // namespace game
