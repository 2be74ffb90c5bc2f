// The loop of balance, wager, song and "another one?", and the finish.
#include <string>

#include "context/error_lines.h"
#include "door/caller_wait.h"
#include "door/input/input_line.h"
#include "door/leave_door.h"
#include "door/prompts.h"
#include "door/tell_sysop.h"
#include "game/call_result.h"
#include "game/game.h"
#include "game/wager_rules.h"
#include "platform/clock.h"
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

constexpr int kCopyWaitMs = 1000;  // for a song file being copied over to be whole again
constexpr int kCopyLookMs = 50;

// The sysop learns on standard error, which BBS packages log, why the caller is told
// there are no songs.
void TellSysopNoSongs(DoorContext& d, const GameState& g) {
  const std::string path = songs::SongFilePath();
  const std::string shown = songs::ShownSongPath(path);
  if (songs::SongFileMissing(path)) {
    door::TellSysop(d, "there is no song file " + shown + ": copy the song pack " +
                           platform::FindSharedFiles().SongPack +
                           " there, or make one with"
                           " \"melodarc songs import\"");
    return;
  }
  // Replaced, not copied over: a copy onto it would empty it under the other nodes.
  door::TellSysop(d, "the song file " + shown + " " + songs::NoSongReason(g.SongFileSize) +
                         ": replace it with the song pack " + platform::FindSharedFiles().SongPack +
                         " (copied beside it, then"
                         " renamed over it), or make it with \"melodarc songs import\"");
}

uint64_t SongFileSizeNow(const std::string& path) {
  songs::SongFile file;
  return songs::OpenSongFile(file, path) ? songs::SongFileSize(file) : 0;
}

bool FileHoldsSong(DoorContext& d, GameState& g) {
  return DrawNextSong(d, g, static_cast<uint32_t>(platform::SecondsOfDay(d.Io.Clock)));
}

[[noreturn]] void NoSongs(DoorContext& d, GameState& g) {
  TellSysopNoSongs(d, g);
  Say(d, g, "There are no songs to play.", 12);
  door::PressEnter(d);
  FinishGame(d, g);
}

// Asks again until the reply is Y or N in either case; an empty reply just repeats the question.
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

bool DrawNextSong(DoorContext& d, GameState& g, uint32_t seed) {
  const std::string path = songs::SongFilePath();
  const auto drawn = platform::AtErrorLine(lines::kGameSongFile, [&] {
    // A file found shorter than at the last draw may be one that cp is writing over:
    // the second draw waits until it has its size again, or a second has passed.
    const songs::DrawRetry retry{g.SongFileSize, [&] {
                                   for (int waited = 0; waited < kCopyWaitMs;
                                        waited += kCopyLookMs) {
                                     if (SongFileSizeNow(path) >= g.SongFileSize) return;
                                     // A hang-up or the BBS's signal ends the wait at once.
                                     if (door::CallerGone(d)) return;
                                     door::WatchedWait(d, kCopyLookMs, false);
                                   }
                                 }};
    return songs::DrawSong(path, seed, retry, &g.SongFileSize);
  });
  if (!drawn) return false;
  g.SongNumber = drawn->SongNumber;
  g.Song = drawn->Song;
  return true;
}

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
    if (!FileHoldsSong(d, g)) NoSongs(d, g);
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

// LeaveDoor has to stay last, as it ends the call. RecordCall comes before the messages because
// its result decides whether the month's best line is shown.
void FinishGame(DoorContext& d, GameState& g) {
  screen::ClearScreen(d, 0);
  WriteModUser(d, g);
  const Recorded news = RecordCall(d, g, "quit");
  Say(d, g, "@Your Total Winnings/Losses Were :@ " + platform::NumberText(g.Winnings), 12);
  if (news.BeatsMonthsBest) Say(d, g, MonthsBestLine(news.MonthTotal), 14);
  door::LeaveDoor(d, "Y", door::CallEnd::Quit);
}

}  // namespace game
