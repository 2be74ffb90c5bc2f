// melodarc terminals [--all]: the share of this month's calls (or the log's) from
// terminals that play ANSI music, that play none, and that are not known to, from the
// terminal each line of melodarc.log names.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "scores/standings.h"

namespace scores {

// Which of the three a logged family is in. Local calls (the sysop's tone player) and
// lines without a terminal are counted apart, outside the share.
enum class MusicKind { Plays, PlaysNone, NotKnown, Local, NotLogged };
MusicKind MusicKindOf(std::string_view family);

struct TerminalCount {
  std::string Family;
  int64_t Calls = 0;
};
struct TerminalShare {
  int64_t Plays = 0, PlaysNone = 0, NotKnown = 0, Local = 0, NotLogged = 0;
  int64_t Utf8 = 0;                     // remote calls sent UTF-8
  std::vector<TerminalCount> Families;  // the remote calls by family, in first-seen order
};
TerminalShare CountTerminals(const std::vector<std::string>& log_lines, const ScorePeriod& period);
// The report as plain text lines, LF ended.
std::string TerminalReport(const TerminalShare& share, std::string_view period_name);

bool IsTerminalsCommand(const std::vector<std::string>& arguments);
// The arguments after "terminals": 0 done, 1 the log could not be read, 2 a usage error.
int RunTerminals(const std::vector<std::string>& arguments);

}  // namespace scores
