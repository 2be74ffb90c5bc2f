/*
 * Reads the game log, sorts the period's calls by the terminal family each names, and prints the
 * shares as a text report. RunTerminals checks its options, loads the lines and picks the period;
 * CountTerminals then fills a TerminalShare, which TerminalReport turns into text. Percentages are
 * taken over remote calls only, with local calls and calls that name no family tallied beside
 * them.
 */
#include "scores/terminal_share.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "platform/exits.h"
#include "platform/files/files.h"
#include "scores/game_log.h"

namespace scores {

namespace {

constexpr const char* kMonthNames[] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};

// With no calls at all the share reads 0.0% instead of dividing by zero. The width of 5 keeps the
// column aligned up to 100.0%: 1 of 12 gives 8.3% behind two spaces.
std::string Percent(int64_t part, int64_t whole) {
  char text[16];
  std::snprintf(text, sizeof text, "%5.1f%%",
                whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole));
  return text;
}

std::string Row(std::string_view label, int64_t calls, int64_t whole) {
  char text[96];
  // A string_view need not end in a null, so the label's size is passed as the precision to bound
  // the read.
  std::snprintf(text, sizeof text, "  %-44.*s %6lld  %s\n", static_cast<int>(label.size()),
                label.data(), static_cast<long long>(calls), Percent(calls, whole).c_str());
  return text;
}

}  // namespace

MusicKind MusicKindOf(std::string_view family) {
  if (family == "cterm") return MusicKind::Plays;
  if (family == "ftelnet") return MusicKind::PlaysNone;
  if (family == "local") return MusicKind::Local;
  if (family.empty()) return MusicKind::NotLogged;
  return MusicKind::NotKnown;  // icyterm, vt, none, other, unasked
}

TerminalShare CountTerminals(const std::vector<std::string>& log_lines, const ScorePeriod& period) {
  TerminalShare share;
  for (const std::string& line : log_lines) {
    const std::optional<LoggedCall> call = ReadGameLogLine(line);
    if (!call) continue;
    if (!period.WholeFile && (call->When.Year != period.Year || call->When.Month != period.Month))
      continue;
    const std::string& family = call->Terminal.Family;
    switch (MusicKindOf(family)) {
      case MusicKind::Plays:
        ++share.Plays;
        break;
      case MusicKind::PlaysNone:
        ++share.PlaysNone;
        break;
      case MusicKind::NotKnown:
        ++share.NotKnown;
        break;
      case MusicKind::Local:
        ++share.Local;
        // This continue belongs to the for loop, not the switch: the call skips the UTF-8 and
        // family counts below, which therefore cover remote calls only.
        continue;
      case MusicKind::NotLogged:
        ++share.NotLogged;
        continue;
    }
    if (call->Terminal.Utf8) ++share.Utf8;
    auto it = share.Families.begin();
    while (it != share.Families.end() && it->Family != family) ++it;
    // The insert may move the vector's storage, so the iterator it returns replaces the old one.
    // Calls from cterm, vt and cterm leave cterm 2, vt 1.
    if (it == share.Families.end()) it = share.Families.insert(it, {family, 0});
    ++it->Calls;
  }
  return share;
}

std::string TerminalReport(const TerminalShare& share, std::string_view period_name) {
  // The same calls that CountTerminals enters in Families. With 3, 1 and 4 the total is 8 and the
  // rows read 37.5%, 12.5% and 50.0%.
  const int64_t remote = share.Plays + share.PlaysNone + share.NotKnown;
  std::string text = "Callers' terminals, " + std::string(period_name) + ": " +
                     std::to_string(remote) + " remote calls\n";
  text += Row("play ANSI music (cterm)", share.Plays, remote);
  text += Row("play no music (ftelnet)", share.PlaysNone, remote);
  text += Row("not known to (icyterm, vt, none, other)", share.NotKnown, remote);
  text += "by family:";
  for (const TerminalCount& f : share.Families)
    text += " " + f.Family + " " + std::to_string(f.Calls);
  text += "\nsent UTF-8: " + std::to_string(share.Utf8) + "\n";
  text += "not counted: " + std::to_string(share.Local) + " local, " +
          std::to_string(share.NotLogged) + " logged without a terminal\n";
  return text;
}

bool IsTerminalsCommand(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return false;
  // Only ASCII letters are folded, on a copy, so TERMINALS matches too.
  std::string word = arguments[0];
  for (char& c : word)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return word == "terminals";
}

int RunTerminals(const std::vector<std::string>& arguments) {
  bool whole = false;
  for (const std::string& a : arguments) {
    if (a == "--all") {
      // The other option, --month, just names the default, so --all wins in either order.
      whole = true;
    } else if (a != "--month") {
      std::cerr << "melodarc terminals: unknown option " << a
                << "\nusage: melodarc terminals [--month | --all]\n";
      return 2;
    }
  }
  std::vector<std::string> lines;
  if (access(kGameLogName, F_OK) == 0) {  // no log yet: no calls
    try {
      lines = platform::ReadTextLines(kGameLogName);
    } catch (const platform::TrappedError&) {
      std::cerr << "melodarc terminals: " << kGameLogName << " cannot be read\n";
      return 1;
    }
  }
  const platform::LocalTime now = platform::Now(platform::Clock{});
  const ScorePeriod period = whole ? ScorePeriod{.WholeFile = true} : MonthOf(now);
  // Months count from 1 and the table from 0: month 3 takes entry 2, March.
  const std::string name =
      whole ? std::string("all of ") + kGameLogName
            : std::string(kMonthNames[now.Month - 1]) + " " + std::to_string(now.Year);
  std::cout << TerminalReport(CountTerminals(lines, period), name);
  return 0;
}

}  // namespace scores
