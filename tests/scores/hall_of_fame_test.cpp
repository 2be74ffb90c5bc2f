// The bulletin's shape in both forms, whatever it holds: 79 columns, one screen, only
// colour sequences in the ANSI form and 7-bit text in the ASCII form. Its look is pinned
// by the golden screens of tests/e2e/test_scores.py.
#include "scores/hall_of_fame.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace scores {
namespace {

std::vector<std::string> Lines(const std::string& bulletin) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < bulletin.size();) {
    const size_t end = bulletin.find("\r\n", at);
    EXPECT_NE(end, std::string::npos) << "a line without CR LF";
    if (end == std::string::npos) break;
    lines.push_back(bulletin.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// Without ESC [ digits and semicolons m; any other sequence stays.
std::string WithoutColours(const std::string& line) {
  std::string out;
  for (size_t at = 0; at < line.size();) {
    if (line.compare(at, 2, "\x1b[") == 0) {
      const size_t end = line.find_first_not_of("0123456789;", at + 2);
      if (end != std::string::npos && line[end] == 'm') {
        at = end + 1;
        continue;
      }
    }
    out += line[at++];
  }
  return out;
}

ScoreFileText Filled(size_t callers, const std::string& name, double credits, int64_t songs) {
  ScoreFileText file;
  for (size_t i = 0; i < callers; ++i)
    file.Records.push_back({.Year = 2026,
                            .Month = 12,
                            .LastGame = {2026, 12, 1, 12, 0, 0},
                            .Node = 1,
                            .Games = 1,
                            .SongsPlayed = songs,
                            .SongsNamed = songs,
                            .Credits = credits + static_cast<double>(i),
                            .Caller = name + std::to_string(i)});
  return file;
}

TEST(HallOfFame, FitsOneScreenOfEightyColumnsWhateverItHolds) {
  const platform::LocalTime now{2026, 12, 22, 10, 5, 0};
  struct Case {
    const char* what;
    ScoreFileText file;
    size_t top, lines;
  };
  const Case kCases[] = {
      {"no games", {}, 10, 11},
      {"two callers", Filled(2, "Jane ", 30, 3), 10, 12},
      {"a full screen",
       Filled(40, std::string(kLongestCaller, 'W'), DBL_MAX / 100, 999999999999999), kMostRanked,
       10 + kMostRanked},
      {"too many asked", Filled(40, "x", 1, 1), 99, 10 + kMostRanked},
      {"the largest figures", Filled(13, "\xDB", 999999999999999.0, 999999999999999), 13, 23},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    for (const bool ansi : {true, false}) {
      SCOPED_TRACE(ansi ? "ANSI" : "ASCII");
      const std::string bulletin =
          RenderHallOfFame(MakeHallOfFame(c.file, MonthOf(now), c.top, now), ansi);
      const std::vector<std::string> lines = Lines(bulletin);
      EXPECT_EQ(lines.size(), c.lines);
      EXPECT_LE(lines.size(), 23u);
      for (const std::string& line : lines) {
        EXPECT_EQ(WithoutColours(line).size(), kBulletinWidth) << line;
        if (!ansi) {
          EXPECT_EQ(line.find('\x1b'), std::string::npos);
        }
      }
      // ANSI.SYS's colour sequences and nothing else: no cursor movement, no clearing.
      const std::string stripped = WithoutColours(bulletin);
      EXPECT_EQ(stripped.find('\x1b'), std::string::npos);
      for (const char ch : stripped) {
        const auto byte = static_cast<unsigned char>(ch);
        const bool own_glyph = ansi ? byte >= 32 || ch == '\r' || ch == '\n'
                                    : (byte >= 32 && byte < 127) || ch == '\r' || ch == '\n';
        // The callers' names are theirs: a CP437 letter stays in either form.
        EXPECT_TRUE(own_glyph || byte == 0xDB) << static_cast<int>(byte);
      }
      if (ansi) {
        EXPECT_TRUE(bulletin.ends_with("\x1b[0m\r\n"));
      }
      // The figures of a row stay apart, however long.
      if (std::string_view(c.what) == "the largest figures") {
        EXPECT_NE(stripped.find(" 999999999999999 999999999999999 "), std::string::npos);
      }
    }
  }
}

TEST(HallOfFame, PeriodTitles) {
  const platform::LocalTime now{2026, 12, 22, 10, 5, 0};
  ScoreFileText file = Filled(1, "A", 1, 1);
  EXPECT_EQ(MakeHallOfFame(file, MonthOf(now), 10, now).PeriodTitle, "December 2026");
  EXPECT_EQ(MakeHallOfFame(file, {.WholeFile = true}, 10, now).PeriodTitle,
            "All games since 2026-12-01");  // the first month without a header
  file.Since = platform::LocalTime{2026, 11, 15, 0, 0, 0};
  EXPECT_EQ(MakeHallOfFame(file, {.WholeFile = true}, 10, now).PeriodTitle,
            "All games since 2026-11-15");
  EXPECT_EQ(MakeHallOfFame({}, {.WholeFile = true}, 10, now).PeriodTitle,
            "All games since 2026-12-22");
  EXPECT_EQ(MonthTitle(2027, 1), "January 2027");
}

}  // namespace
}  // namespace scores

namespace scores {
namespace {

// A caller who played songs by sight is marked in both rankings, long names cut to make
// room for the mark, and the last line says what the mark means; a month without such
// songs has neither.
TEST(HallOfFame, SongsBySightAreMarked) {
  const platform::LocalTime now{2026, 12, 22, 10, 5, 0};
  ScoreFileText file = Filled(2, "Caller", 10, 4);
  file.Records[1].Caller = std::string(40, 'L');
  const std::string plain = RenderHallOfFame(MakeHallOfFame(file, MonthOf(now), 5, now), false);
  EXPECT_EQ(plain.find(kSightMark), std::string::npos) << plain;
  EXPECT_EQ(plain.find("by sight"), std::string::npos) << plain;

  file.Records[0].SongsBySight = 1;
  file.Records[1].SongsBySight = 4;
  const std::string marked = RenderHallOfFame(MakeHallOfFame(file, MonthOf(now), 5, now), false);
  const std::vector<std::string> lines = Lines(marked);
  size_t marks = 0;
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), kBulletinWidth) << line;
    for (size_t at = line.find("Caller0 *"); at != std::string::npos;
         at = line.find("Caller0 *", at + 1))
      ++marks;
    for (size_t at = line.find("LLL *"); at != std::string::npos; at = line.find("LLL *", at + 1))
      ++marks;
  }
  EXPECT_EQ(marks, 4u) << marked;  // each caller in each ranking
  EXPECT_NE(lines[lines.size() - 2].find("(* some by sight)"), std::string::npos) << marked;
}

}  // namespace
}  // namespace scores
