// The tune of a song for a remote caller, as the caller takes tunes: the music bytes, the
// music bytes with the screen mended after them, or a piano roll drawn note by note as
// the tune would sound. And the caller's answer to whether they hear the tunes: asked
// once, kept in melodarc.callers, changed from the instruction screen.
#include <string>

#include "context/error_lines.h"
#include "door/caller_wait.h"
#include "door/error_trap.h"
#include "door/input/input_line.h"
#include "door/sysop.h"
#include "game/game.h"
#include "game/piano_roll.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/exits.h"
#include "platform/numbers.h"
#include "scores/callers_file.h"
#include "scores/score_record.h"
#include "screen/output.h"
#include "screen/print_coded.h"
#include "songs/song_text.h"

namespace game {

namespace {

constexpr const char* kHeardField = "heard";
constexpr int16_t kRollRows = 3;
constexpr char kShiftIn = '\x0F';

bool Remote(const DoorContext& d) {
  return d.Caller.LocalMode == 0 && d.Caller.BaudText != "LOCAL";
}

std::string CallerName(const DoorContext& d) { return scores::CallerForFiles(d.Caller.UserName); }

// A failure of melodarc.callers goes to KARVEL.ERR, and the call goes on.
template <class Body> void Logged(DoorContext& d, Body&& body) {
  try {
    body();
  } catch (const platform::TrappedError& error) {
    door::LogError(d, error.Number, lines::kGameCallers);
  }
}

// Y or N to the question, kept for the caller; any other key (or the time-out) leaves
// the answer as it was.
Heard AskHeard(DoorContext& d, GameState& g, const char* prompt) {
  door::InputLine(d, OneKeyPrompt(prompt));
  screen::NewLines(d, 1);
  const std::string reply = platform::UpperCase(d.Input.KeyBuffer);
  const Heard heard = reply == "Y" ? Heard::Yes : reply == "N" ? Heard::No : Heard::NotAsked;
  if (heard == Heard::NotAsked) return heard;
  g.Hearing = heard;
  Logged(d, [&] {
    scores::SaveCallerField(".", CallerName(d), kHeardField, heard == Heard::Yes ? "yes" : "no");
  });
  if (heard == Heard::No && d.Startup.Family == door::TerminalFamily::IcyTerm)
    Say(d, g, " IcyTerm plays the tunes with Settings, ANSI music: \"Conflicting\" or \"Both\".",
        14);
  return heard;
}

// Waits until at_ms on the monotonic clock, watching the caller and the sysop as every
// wait of the door does; a hang-up ends the call (or, with the carrier watch off, the
// wait).
bool WaitUntil(DoorContext& d, int64_t at_ms) {
  const int64_t left = at_ms - platform::MonotonicMs(d.Io.Clock);
  if (left > 0) door::WatchedWait(d, left, false);
  return !door::CallerGone(d);
}

// The roll on the "MUSIC  : " row and the rows under it, drawn note by note.
void DrawRoll(DoorContext& d, GameState& g, bool names) {
  const bool ansi = d.Caller.AnsiMode != 0;
  const int16_t first_col = d.Cursor.CursorCol;
  const RollShape shape{.Rows = ansi ? kRollRows : int16_t{1},
                        .Columns = static_cast<int16_t>(81 - first_col),
                        .Names = names};
  const PianoRoll roll = MakePianoRoll(g.Song.Music, g.RollState, shape);
  const int16_t extra = ansi ? static_cast<int16_t>(shape.Rows - 1 + (names ? 1 : 0)) : 0;
  screen::NewLines(d, extra);
  const int16_t top = static_cast<int16_t>(d.Cursor.CursorRow - extra);
  if (ansi)
    screen::PrintCoded(d, std::string_view(), {.Foreground = 15, .Row = top, .Column = first_col});
  std::string names_line;
  const int64_t start = platform::MonotonicMs(d.Io.Clock);
  for (const RollWrite& w : roll.Writes) {
    if (!WaitUntil(d, start + w.AtMs)) return;
    if (ansi) {
      screen::PrintCoded(d, std::string_view(w.Text),
                         {.Foreground = w.Colour,
                          .Row = static_cast<int16_t>(top + w.Row),
                          .Column = static_cast<int16_t>(first_col + w.Column)});
    } else if (w.Row == 0) {
      screen::PrintCoded(d, std::string_view(w.Text), {.Foreground = w.Colour});
    } else {
      names_line += w.Text;  // a caller without ANSI gets the names in one line after
    }
    screen::SendHeldOutput(d);
  }
  if (!WaitUntil(d, start + roll.TotalMs)) return;
  if (!names_line.empty()) {
    screen::NewLines(d, 1);
    screen::PrintCoded(d, std::string(static_cast<size_t>(first_col - 1), ' ') + names_line,
                       {.Foreground = 11});
  }
  // The cursor after the roll's last row, for the line end that follows the tune.
  if (ansi)
    screen::PrintCoded(d, std::string_view(),
                       {.Foreground = 15, .Row = static_cast<int16_t>(top + extra), .Column = 1});
  g.SongBySight = true;
}

void SendTune(DoorContext& d, GameState& g, bool mend) {
  const int16_t music_row = d.Cursor.CursorRow;
  platform::ParseMusic(g.RollState, songs::PlayText(g.Song.Music));
  screen::PrintCoded(
      d,
      std::string_view(songs::TuneBytes(g.Song.Music, CtermMusic(d),
                                        static_cast<size_t>(81 - d.Cursor.CursorCol))),
      {.Foreground = 14});
  if (!mend) return;
  // A terminal that plays no music took ESC [ M for Delete Line and showed the notes:
  // SI ends the character set byte 14 chose, and the rows the deletion moved up are
  // drawn again. A terminal that played the tune sees the same cells again.
  screen::SendRemote(d, std::string_view(&kShiftIn, 1));
  if (d.Caller.AnsiMode != 0) door::RepaintRows(d, music_row);
}

}  // namespace

bool CtermMusic(const DoorContext& d) {
  return d.Startup.CtermTerminal == -1 &&
         platform::Trim(platform::EnvOrEmpty(d.Io.Env, "KARVEL_CTERM_MUSIC")) != "0";
}

void LoadHearing(DoorContext& d, GameState& g) {
  g.Music = BoardMusicSetting(platform::EnvOrEmpty(d.Io.Env, "KARVEL_MUSIC"),
                              platform::EnvOrEmpty(d.Io.Env, "KARVEL_CTERM_MUSIC"));
  if (!Remote(d) || !AnswerDecides(d.Startup.Family, g.Music)) return;
  Logged(d, [&] {
    const auto heard = scores::ReadCallerField(".", CallerName(d), kHeardField);
    if (heard == "yes") g.Hearing = Heard::Yes;
    if (heard == "no") g.Hearing = Heard::No;
  });
}

bool HearingChangeOffered(const DoorContext& d, const GameState& g) {
  return Remote(d) && AnswerDecides(d.Startup.Family, g.Music);
}

void ChangeHearing(DoorContext& d, GameState& g) {
  screen::NewLines(d, 1);
  g.HearingAsked = true;
  const Heard heard = AskHeard(d, g, " Does your terminal play the tunes? (Y/N) ");
  if (heard == Heard::Yes) Say(d, g, " You will hear the tunes.", 14);
  if (heard == Heard::No) Say(d, g, " You will see the tunes drawn as notes.", 14);
}

void ShowTune(DoorContext& d, GameState& g, int try_number) {
  if (!Remote(d)) {
    SendTune(d, g, false);
    return;
  }
  const TunePlan plan = PlanTune(d.Startup.Family, g.Hearing, g.Music, g.HearingAsked);
  const platform::MusicState before = g.RollState;
  switch (plan.Way) {
    case TuneWay::Music:
      SendTune(d, g, false);
      break;
    case TuneWay::MusicMended:
      SendTune(d, g, true);
      break;
    case TuneWay::Roll:
      DrawRoll(d, g, try_number > 1);
      break;
  }
  if (!plan.Ask) return;
  screen::NewLines(d, 1);
  g.HearingAsked = true;
  if (AskHeard(d, g, " Did you hear a tune? (Y/N) ") != Heard::No) return;
  // Nothing heard: the same tune again, for the eye.
  g.RollState = before;
  Say(d, g, "MUSIC  : ", 11, true);
  DrawRoll(d, g, false);
}

}  // namespace game
