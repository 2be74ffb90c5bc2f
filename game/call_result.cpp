#include "game/call_result.h"

#include <climits>
#include <new>

#include "context/error_lines.h"
#include "door/error_trap.h"
#include "door/failure_advice.h"
#include "door/start_door.h"
#include "door/tell_sysop.h"
#include "game/failure_advice.h"
#include "game/game.h"
#include "game/wager_rules.h"
#include "platform/exits.h"
#include "platform/files/files.h"
#include "platform/numbers.h"
#include "scores/credits.h"
#include "scores/game_log.h"
#include "scores/score_file.h"

namespace game {

namespace {

std::string EndWord(door::CallEnd how) {
  switch (how) {
    case door::CallEnd::Quit:
      return "quit";
    case door::CallEnd::SysopExit:
      return "sysop";
    case door::CallEnd::KeyboardTimeout:
      return "timeout";
    case door::CallEnd::TimeUsedUp:
      return "time-up";
    case door::CallEnd::CarrierLost:
      return "hang-up";
    case door::CallEnd::Running:
    case door::CallEnd::Other:
      break;
  }
  return "ended";
}

// KARVEL.ERR holds trap lines only: a damaged score file is 54 "Bad File Mode" at the
// score file's line there, one that outgrew its limit 7 "Out of Memory", and the
// details (which line, the name it was kept as) go to the sysop's line.
constexpr int16_t kBadFileMode = 54;
constexpr int16_t kOutOfMemory = 7;

void ReportDamage(DoorContext& d, const scores::DamagedScores& damaged) {
  door::LogError(d, damaged.Outgrown ? kOutOfMemory : kBadFileMode, lines::kGameScores);
  door::TellSysop(d, scores::DamageReport(damaged));
}

// Runs body; a failure goes to the sysop's line and to KARVEL.ERR at line, and the call
// goes on.
template <class Body> void Logged(DoorContext& d, int16_t line, Body&& body) {
  platform::TrappedError failure;
  try {
    body();
    return;
  } catch (const platform::TrappedError& error) {
    failure = error;
  } catch (const std::bad_alloc&) {
    failure.Number = 7;
  } catch (...) {
    failure.Number = 5;
  }
  failure.Line = line;
  try {
    door::TellSysop(d, door::FailureAdvice(door::FactsOfFailure(d, failure), &kFailureAdvice));
  } catch (...) {
    // Telling is best effort; the log line still follows.
  }
  door::LogError(d, failure.Number, line);
}

// The terminal as the probe at the call's start found it; a hang-up later makes the call
// local (LocalMode 1), but a call at the sysop's keyboard is known by its rate, LOCAL.
scores::LoggedTerminal LoggedTerminalOf(const DoorContext& d) {
  const bool local = d.Startup.Family == door::TerminalFamily::NotAsked &&
                     platform::UpperCase(platform::Trim(d.Caller.BaudText)) == "LOCAL";
  return {.Family = local ? std::string("local") : std::string(door::FamilyName(d.Startup.Family)),
          .Utf8 = d.Startup.Utf8Terminal == -1};
}

}  // namespace

void SettleSong(DoorContext& d, GameState& g, bool named) {
  g.Winnings = scores::AddCredits(g.Winnings, named ? g.Wager : -g.Wager);
  if (g.SongsPlayed < INT32_MAX) g.SongsPlayed += 1;
  if (named && g.SongsNamed < INT32_MAX) g.SongsNamed += 1;
  if (g.SongBySight && g.SongsBySight < INT32_MAX) g.SongsBySight += 1;
  WriteModUser(d, g);
}

scores::GameResult CallRecord(const DoorContext& d, const GameState& g,
                              const platform::LocalTime& now) {
  return {.When = now,
          .Node = d.Caller.NodeNumber < 0 ? int16_t{0} : d.Caller.NodeNumber,
          .SongsPlayed = g.SongsPlayed,
          .SongsNamed = g.SongsNamed,
          .SongsBySight = g.SongsBySight,
          .Credits = g.Winnings,
          .Caller = scores::CallerForFiles(d.Caller.UserName)};
}

std::string HowItEnded(const DoorContext& d, std::exception_ptr caught) {
  if (caught) {
    try {
      std::rethrow_exception(caught);
    } catch (const platform::TrappedError& error) {
      return "error-" + std::to_string(error.Number);
    } catch (const platform::CarrierGone&) {
      if (d.End.How == door::CallEnd::Running) return "hang-up";
    } catch (const platform::ProgramEnd&) {
    } catch (...) {
      return "error";
    }
  }
  if (d.End.How == door::CallEnd::Running) return caught ? "ended" : "quit";
  return EndWord(d.End.How);
}

Recorded RecordCall(DoorContext& d, GameState& g, std::string_view how) {
  Recorded news;
  if (g.CallRecorded) return news;
  g.CallRecorded = true;
  const platform::LocalTime now = platform::Now(d.Io.Clock);
  const scores::GameResult call = CallRecord(d, g, now);
  Logged(d, lines::kGameLog, [&] {
    platform::AppendLine(scores::kGameLogName, scores::GameLogLine(call, how, LoggedTerminalOf(d)));
  });
  Logged(d, lines::kGameScores, [&] {
    const scores::ScoreAdded added = scores::AddScore(".", call);
    if (!added.Damaged.SetAsideAs.empty()) ReportDamage(d, added.Damaged);
    news = {added.BeatsMonthsBest, added.MonthTotal};
  });
  return news;
}

std::string MonthsBestLine(double month_total) {
  return "You beat this month's best: " + platform::Trim(platform::NumberText(month_total)) +
         " credits won this month!";
}

}  // namespace game
