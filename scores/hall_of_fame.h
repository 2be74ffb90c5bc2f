// The hall of fame as a bulletin for the BBS to display: best total winnings beside
// most songs named. The ANSI form frames them in code page 437 box drawing with colours
// (ANSI.SYS colour sequences only, nothing that moves the cursor); the ASCII form is
// plain 7-bit text. Every line is at most 79 columns and ends in CR LF, so that no
// terminal wraps it, and the bulletin holds at most 23 lines: with the BBS's prompt
// below it, it fits one 24-row screen.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "scores/standings.h"

namespace scores {

constexpr size_t kMostRanked = 13;  // the most rows a ranking can have on one screen
constexpr size_t kBulletinWidth = 79;

struct HallOfFame {
  std::string PeriodTitle;        // "December 2026", "All games since 2026-12-01"
  std::vector<Standing> Winners;  // BestWinnings, at most kMostRanked
  std::vector<Standing> Namers;   // MostNamed, at most kMostRanked
  int64_t Games = 0;              // games in the period
  size_t Callers = 0;             // callers in the period
  int64_t SongsBySight = 0;       // songs of the period whose tune was seen, not heard
  std::string Updated;            // "2026-12-22 10:05"
};

// A ranked caller who played songs by sight has kSightMark after the name, and the
// last line says what it means when the period has any.
constexpr const char* kSightMark = " *";

// The figures of the records for period, each ranking cut to top rows.
HallOfFame MakeHallOfFame(const ScoreFileText& file, const ScorePeriod& period, size_t top,
                          const platform::LocalTime& now);
// "December 2026".
std::string MonthTitle(int year, int month);
std::string RenderHallOfFame(const HallOfFame& hall, bool ansi);

}  // namespace scores
