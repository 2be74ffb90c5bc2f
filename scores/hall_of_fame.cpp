/*
 * Turns score records into two rankings and draws them side by side as a framed bulletin.
 * MakeHallOfFame does the sums and fixes the title and time as text; RenderHallOfFame then draws
 * from that struct alone. Each output line is built in a fresh Line, which adds colour sequences
 * only in the ANSI form, so both forms share one layout. PutWinner and PutNamer fill the halves of
 * a row, and each must add exactly kHalf columns or the frame goes out of line.
 */
#include "scores/hall_of_fame.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "platform/numbers.h"
#include "screen/print_coded.h"

namespace scores {

namespace {

constexpr size_t kHalf = 38;  // the inner width of each ranking: 1 + 38 + 1 + 38 + 1 = 79
// Each figure width counts the blank before the figure: 11 leaves 10 columns for credits, the
// length up to which CreditsShown leaves a number as it is.
constexpr size_t kCreditsWidth = 11;
constexpr size_t kNamedWidth = 7;
constexpr size_t kPlayedWidth = 8;

// The frame's pieces in each form: CP437 double lines, or ASCII.
struct Frame {
  // Both tables below fill these fields by position, so a piece added or moved here must be added
  // or moved in both.
  char Across, Down, TopLeft, TopRight, BottomLeft, BottomRight;
  char LeftJoin, RightJoin, TopJoin, BottomJoin;  // a rule meeting the sides, the middle
  char Thin, ThinLeft, ThinRight, ThinCross;      // the rule under the column headings
};
constexpr Frame kCp437Frame{'\xCD', '\xBA', '\xC9', '\xBB', '\xC8', '\xBC', '\xCC',
                            '\xB9', '\xCB', '\xCA', '\xC4', '\xC7', '\xB6', '\xD7'};
constexpr Frame kAsciiFrame{'=', '|', '+', '+', '+', '+', '+', '+', '+', '+', '-', '|', '|', '+'};

// PC colours of the ANSI form.
constexpr int16_t kFrameColour = 9;
constexpr int16_t kTitleColour = 14;
constexpr int16_t kPeriodColour = 11;
constexpr int16_t kHeadingColour = 15;
constexpr int16_t kLabelColour = 3;
constexpr int16_t kRankColour = 7;
constexpr int16_t kFirstColour = 14;
constexpr int16_t kNameColour = 15;
constexpr int16_t kFigureColour = 10;
constexpr int16_t kQuietColour = 8;

// One line under construction: text with colour changes, written only where the colour
// changes in the ANSI form.
struct Line {
  explicit Line(bool ansi) : Ansi(ansi) {}
  bool Ansi = false;
  std::string Bytes;
  // No colour yet: -1 differs from the colours used here, so the first text of a line writes its
  // sequence.
  int16_t Colour = -1;
  void Put(std::string_view text, int16_t colour) {
    if (Ansi && colour != Colour && !text.empty()) {
      const screen::ColorPieces sgr = screen::ColorSequence(colour, 0, -1);
      Bytes += sgr.ForePiece + sgr.BackPiece;
      Colour = colour;
    }
    Bytes += text;
  }
};

// Longer text is cut to width. An odd blank goes to the right: 26 characters in 77 columns get 25
// blanks before and 26 after.
std::string Centred(std::string_view text, size_t width) {
  const std::string cut(text.substr(0, width));
  const size_t left = (width - cut.size()) / 2;
  return std::string(left, ' ') + cut + std::string(width - left - cut.size(), ' ');
}

// Text wider than width comes back whole, so PutRow has to allow for figures that overrun their
// column.
std::string RightAligned(std::string_view text, size_t width) {
  return text.size() >= width ? std::string(text)
                              : std::string(width - text.size(), ' ') + std::string(text);
}

// Credits as the game shows them, shortened to four figures and an exponent when long.
std::string CreditsShown(double credits) {
  std::string text = platform::Trim(platform::NumberText(credits));
  if (text.size() <= 10) return text;
  // Three digits follow the point, so 12345678901 becomes 1.235E+10. The longest result, such as
  // -1.235E+300, has 11 characters and fits the buffer; to_chars adds no closing zero, hence the
  // end pointer below.
  char digits[32];
  const auto written =
      std::to_chars(digits, digits + sizeof digits, credits, std::chars_format::scientific, 3);
  return platform::UpperCase(std::string(digits, written.ptr));
}

std::string CountShown(int64_t count) { return std::to_string(count); }

// A ranking row: rank, name and figures right-aligned in kHalf columns; the name is cut
// to what the figures leave.
void PutRow(Line& line, size_t rank, const Standing& s, const std::vector<std::string>& figures,
            const std::vector<size_t>& widths) {
  std::string numbers;
  // Each figure after a blank at least, however long it is.
  for (size_t i = 0; i < figures.size(); ++i)
    numbers += " " + RightAligned(figures[i], widths[i] - 1);
  numbers += " ";
  const std::string rank_text = RightAligned(std::to_string(rank), 3) + "  ";
  // A winner's figures take 1 + 10 + 1 = 12 columns and the rank 5, leaving 38 - 5 - 12 = 21 for
  // the name; a namer's take 16, leaving 17. The min stops the unsigned subtraction at 0 when the
  // figures are too long.
  const size_t room = kHalf - rank_text.size() - std::min(numbers.size(), kHalf - rank_text.size());
  const std::string mark = s.SongsBySight > 0 ? kSightMark : "";
  // The mark's two columns are set aside before the name is cut, so in 21 columns a long name
  // keeps 19 characters and still shows its mark. With less room than the mark needs, the next
  // line cuts the mark too.
  std::string name = s.Caller.substr(0, room - std::min(room, mark.size())) + mark;
  name = name.substr(0, room);
  name += std::string(room - name.size(), ' ');
  line.Put(rank_text, rank == 1 ? kFirstColour : kRankColour);
  line.Put(name, rank == 1 ? kFirstColour : kNameColour);
  // Cut to the columns left, so that rank, name and figures add up to kHalf even with overlong
  // figures.
  line.Put(numbers.substr(0, kHalf - rank_text.size() - room), kFigureColour);
}

// The note starts in column 6, under the names. It may have at most 33 characters, or the unsigned
// count of blanks after it would wrap.
void PutEmpty(Line& line, std::string_view note, bool first_row) {
  line.Put(first_row ? "     " + std::string(note) + std::string(kHalf - 5 - note.size(), ' ')
                     : std::string(kHalf, ' '),
           kQuietColour);
}

void PutWinner(Line& line, const HallOfFame& hall, size_t row) {
  // Row 0 is past the end only when the ranking is empty, so the note appears just then; a ranking
  // shorter than its neighbour gets blank rows.
  if (row >= hall.Winners.size()) return PutEmpty(line, "No winnings yet", row == 0);
  const Standing& s = hall.Winners[row];
  PutRow(line, row + 1, s, {CreditsShown(s.Credits)}, {kCreditsWidth});
}

void PutNamer(Line& line, const HallOfFame& hall, size_t row) {
  if (row >= hall.Namers.size()) return PutEmpty(line, "No songs named yet", row == 0);
  const Standing& s = hall.Namers[row];
  PutRow(line, row + 1, s, {CountShown(s.SongsNamed), CountShown(s.SongsPlayed)},
         {kNamedWidth, kPlayedWidth});
}

}  // namespace

std::string MonthTitle(int year, int month) {
  constexpr std::array<const char*, 12> kMonths = {"January",   "February", "March",    "April",
                                                   "May",       "June",     "July",     "August",
                                                   "September", "October",  "November", "December"};
  // A month outside 1 to 12 shows as "?" instead of indexing past the table.
  const char* name = (month >= 1 && month <= 12) ? kMonths[static_cast<size_t>(month - 1)] : "?";
  return std::string(name) + " " + std::to_string(year);
}

HallOfFame MakeHallOfFame(const ScoreFileText& file, const ScorePeriod& period, size_t top,
                          const platform::LocalTime& now) {
  HallOfFame hall;
  const std::vector<Standing> standings = SumStandings(file.Records, period);
  // The bulletin has 10 lines besides the ranking rows, so 13 rows make the 23 lines it may hold.
  top = std::min(top, kMostRanked);
  hall.Winners = BestWinnings(standings, top);
  hall.Namers = MostNamed(standings, top);
  // Counted from the standings before the cut to top, so callers who are not ranked are included.
  hall.Callers = standings.size();
  for (const ScoreRecord& r : file.Records) {
    if (!InPeriod(r, period)) continue;
    hall.Games += r.Games;
    hall.SongsBySight += r.SongsBySight;
  }
  if (period.WholeFile) {
    // The start is the file's own date if it has one, else the first month of its records, else
    // now for a file with neither.
    platform::LocalTime since = now;
    if (file.Since)
      since = *file.Since;
    else if (!file.Records.empty())
      since = FirstMonth(file.Records);
    hall.PeriodTitle = "All games since " + DateTimeText(since).substr(0, 10);
  } else {
    hall.PeriodTitle = MonthTitle(period.Year, period.Month);
  }
  // The first 16 characters of the date and time leave out the seconds: "2026-12-22 10:05".
  hall.Updated = DateTimeText(now).substr(0, 16);
  return hall;
}

std::string RenderHallOfFame(const HallOfFame& hall, bool ansi) {
  const Frame& f = ansi ? kCp437Frame : kAsciiFrame;
  const std::string across(kBulletinWidth - 2, f.Across);
  const std::string half_across(kHalf, f.Across);
  const std::string thin(kHalf, f.Thin);
  const std::string down(1, f.Down);
  std::string out;
  const auto end_line = [&](Line& line) { out += line.Bytes + "\r\n"; };
  const auto framed = [&](std::string_view text, int16_t colour) {
    Line line(ansi);
    line.Put(down, kFrameColour);
    line.Put(Centred(text, kBulletinWidth - 2), colour);
    line.Put(down, kFrameColour);
    end_line(line);
  };
  const auto rule = [&](char left, char middle, char right, const std::string& piece) {
    Line line(ansi);
    line.Put(std::string(1, left) + piece + middle + piece + right, kFrameColour);
    end_line(line);
  };
  // Draws side, left half, middle, right half and side on one Line, which both callbacks share so
  // that the colour carries over between them.
  const auto halves = [&](const auto& put_left, const auto& put_right) {
    Line line(ansi);
    line.Put(down, kFrameColour);
    put_left(line);
    line.Put(down, kFrameColour);
    put_right(line);
    line.Put(down, kFrameColour);
    end_line(line);
  };
  // text must not be longer than kHalf, or the unsigned count of blanks would wrap.
  const auto padded = [](std::string_view text) {
    return std::string(text) + std::string(kHalf - text.size(), ' ');
  };

  {
    Line top(ansi);
    top.Put(std::string(1, f.TopLeft) + across + f.TopRight, kFrameColour);
    end_line(top);
  }
  framed("M E L O D A R C   H A L L   O F   F A M E", kTitleColour);
  framed(hall.PeriodTitle, kPeriodColour);
  rule(f.LeftJoin, f.TopJoin, f.RightJoin, half_across);
  halves([&](Line& l) { l.Put(padded(" Best total winnings"), kHeadingColour); },
         [&](Line& l) { l.Put(padded(" Most songs named"), kHeadingColour); });
  // The closing blank matches the one PutRow adds after its figures, so headings and figures end
  // in the same column.
  const std::string winnings_figures = RightAligned("Credits", kCreditsWidth) + " ";
  const std::string named_figures =
      RightAligned("Named", kNamedWidth) + RightAligned("Played", kPlayedWidth) + " ";
  halves(
      [&](Line& l) {
        l.Put(padded("  #  Caller").substr(0, kHalf - winnings_figures.size()) + winnings_figures,
              kLabelColour);
      },
      [&](Line& l) {
        l.Put(padded("  #  Caller").substr(0, kHalf - named_figures.size()) + named_figures,
              kLabelColour);
      });
  rule(f.ThinLeft, f.ThinCross, f.ThinRight, thin);
  // At least one row, so that an empty hall still shows its two notes; otherwise the longer
  // ranking sets the number.
  const size_t rows = std::max<size_t>({hall.Winners.size(), hall.Namers.size(), 1});
  for (size_t row = 0; row < rows; ++row)
    halves([&](Line& l) { PutWinner(l, hall, row); }, [&](Line& l) { PutNamer(l, hall, row); });
  rule(f.LeftJoin, f.BottomJoin, f.RightJoin, half_across);
  const std::string games = std::to_string(hall.Games) + (hall.Games == 1 ? " game" : " games");
  const std::string callers =
      std::to_string(hall.Callers) + (hall.Callers == 1 ? " caller" : " callers");
  // substr(1) drops the mark's leading blank, giving " (* some by sight)".
  const std::string sight =
      hall.SongsBySight > 0 ? " (" + std::string(kSightMark).substr(1) + " some by sight)" : "";
  framed(games + " by " + callers + sight + "   -   updated " + hall.Updated, kLabelColour);
  Line bottom(ansi);
  bottom.Put(std::string(1, f.BottomLeft) + across + f.BottomRight, kFrameColour);
  // Added to Bytes directly, since Put writes only colour changes, and before end_line so that it
  // stands ahead of the CR LF.
  if (ansi) bottom.Bytes += "\x1b[0m";  // the BBS's next prompt in its own colours
  end_line(bottom);
  return out;
}

}  // namespace scores
