/*
 * Converts between the score file's bytes and its records, and works out the bytes that one more
 * game leaves behind. ParseScoreFile cuts the text into lines and gives each one that is neither
 * empty nor a comment to ReadRecord, which moves one position along the line field by field; the
 * first bad line discards the whole result. AddGame starts from such a parsed text, replaces or
 * appends a single line and joins the lines again, touching no file itself. Each writer here has a
 * strict reader, so a change to one form must be made on both sides or the next read calls the
 * file damaged.
 */
#include "scores/score_record.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "scores/credits.h"

#include "platform/numbers.h"

namespace scores {

namespace {

constexpr const char* kSinceMark = "# Melodarc scores since ";
constexpr const char* kColumns =
    "# month  last game           node  games played  named  sight        credits  caller";
// Far below the int64_t limit of about 9.2e18, so a count that has been read back leaves ample
// room for the additions in AddGame.
constexpr int64_t kMostCounted = 999'999'999'999'999;  // 15 digits

// An empty text is refused, so a field missing at the end of a line fails as a number instead of
// reading as 0.
bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!platform::IsDigit(c)) return false;
  return true;
}

// Digits only, at most max_digits of them, and no larger than limit.
std::optional<int64_t> ReadCount(std::string_view text, size_t max_digits, int64_t limit) {
  // The length is checked before converting: with the 15 digits at most that callers allow, the
  // value fits int64_t and the result of from_chars needs no check. Leading zeros pass, "00007"
  // reading as 7, but a sign does not.
  if (!AllDigits(text) || text.size() > max_digits) return std::nullopt;
  int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  if (value > limit) return std::nullopt;
  return value;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // month indexes the table, so it must already be known to be 1 to 12.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The next blank-separated field of line from at; at moves past it and the blanks after.
std::string_view NextField(std::string_view line, size_t& at) {
  // Without a further blank, find gives npos and min makes that the line's end. Once at stands
  // there, further calls return empty fields, which the readers refuse. In "2026-12  2026-12-22"
  // the first call returns "2026-12" and leaves at on 9, past both blanks.
  const size_t end = std::min(line.find(' ', at), line.size());
  const std::string_view field = line.substr(at, end - at);
  at = end;
  while (at < line.size() && line[at] == ' ') ++at;
  return field;
}

// Byte 0x9B, the one-byte CSI of a terminal that takes C1 controls (the cent sign in
// code page 437), is written as "?" like the other controls; lines written before keep
// it raw and still read.
constexpr char kCsi8 = '\x9B';

// Only this byte is replaced; any other control character stays, so that the comparison in
// ReadRecord still finds it.
std::string WithCsiAsWritten(std::string_view name) {
  std::string written(name);
  for (char& c : written)
    if (c == kCsi8) c = '?';
  return written;
}

// The name is taken as CallerForFiles writes it now, so that no record's name drives a
// terminal; a line of an older door whose name holds 0x9B raw still reads.
std::optional<ScoreRecord> ReadRecord(std::string_view line, std::string& problem) {
  ScoreRecord r;
  size_t at = 0;
  const std::string_view month = NextField(line, at);
  // The month borrows the full date check: "2026-12" becomes "2026-12-01 00:00:00", while
  // "2026-13" is refused there.
  const auto month_start = ReadDateTime(std::string(month) + "-01 00:00:00");
  if (month.size() != 7 || !month_start) {
    problem = "no month at its start";
    return std::nullopt;
  }
  r.Year = month_start->Year;
  r.Month = month_start->Month;
  const std::string_view date = NextField(line, at);
  const std::string_view time = NextField(line, at);
  const auto last = ReadDateTime(std::string(date) + " " + std::string(time));
  // AddGame takes the month and the last game from the same moment, so a line where they disagree
  // was not written by it.
  if (!last || last->Year != r.Year || last->Month != r.Month) {
    problem = "the last game's date and time are not of its month";
    return std::nullopt;
  }
  r.LastGame = *last;
  // The limit makes the later cast to int16_t lossless; five digits alone would let 99999 through.
  const auto node = ReadCount(NextField(line, at), 5, std::numeric_limits<int16_t>::max());
  if (!node) {
    problem = "the node is not a number from 0 to 32767";
    return std::nullopt;
  }
  const auto games = ReadCount(NextField(line, at), 15, kMostCounted);
  const auto played = ReadCount(NextField(line, at), 15, kMostCounted);
  const auto named = ReadCount(NextField(line, at), 15, kMostCounted);
  if (!games || *games < 1 || !played || !named || *named > *played) {
    problem = "the games, songs played and songs named are not counts (a game at least, "
              "no more songs named than played)";
    return std::nullopt;
  }
  std::string_view next = NextField(line, at);
  std::optional<int64_t> by_sight = 0;
  // The first character tells the two line forms apart. In "12 7 4 +30 Jane" the field after 7 is
  // a count, so 4 is read and the next field taken; in "12 7 +30 Jane" it is already the credits
  // and the count stays 0. An empty field falls through to ReadCredits, which refuses it.
  if (!next.empty() && next[0] != '+' && next[0] != '-') {
    by_sight = ReadCount(next, 15, kMostCounted);
    if (!by_sight || *by_sight > *played) {
      problem = "the songs by sight are not a count of no more than the songs played";
      return std::nullopt;
    }
    next = NextField(line, at);
  }
  const auto credits = ReadCredits(next);
  if (!credits) {
    problem = "the credits are not a signed number";
    return std::nullopt;
  }
  const std::string_view caller = line.substr(at);
  // A name is accepted only if CallerForFiles would leave it as it is, 0x9B apart. That also
  // refuses one longer than kLongestCaller or ending in a blank.
  if (caller.empty() || CallerForFiles(caller) != WithCsiAsWritten(caller)) {
    problem = "the caller's name is missing or holds control characters";
    return std::nullopt;
  }
  r.Node = static_cast<int16_t>(*node);
  r.Games = *games;
  r.SongsPlayed = *played;
  r.SongsNamed = *named;
  r.SongsBySight = *by_sight;
  r.Credits = *credits;
  r.Caller = CallerForFiles(caller);
  return r;
}

// The caller's name of a record's line: what follows its eighth field.
std::string_view RawCaller(std::string_view line) {
  size_t at = 0;
  for (int field = 0; field < 8; ++field) NextField(line, at);
  return line.substr(at);
}

// sign digits [. digits] [e [sign] digits]
bool CreditsShape(std::string_view text) {
  // Starts past the sign, which is tested before digits() first runs. This check must come before
  // from_chars, which would also take "inf", "nan" and, in "+-5", a second sign. "+1.5e+20"
  // passes; "+.5", "+5." and "+1e" do not.
  size_t at = 1;
  const auto digits = [&] {
    const size_t from = at;
    while (at < text.size() && platform::IsDigit(text[at])) ++at;
    return at > from;
  };
  if (text.empty() || (text[0] != '+' && text[0] != '-') || !digits()) return false;
  if (at < text.size() && text[at] == '.' && (++at, !digits())) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (!digits()) return false;
  }
  return at == text.size();
}

}  // namespace

std::string DateTimeText(const platform::LocalTime& t) {
  using platform::ZeroPadded;
  // The padding gives the fixed 19 characters whose positions ReadDateTime relies on.
  return ZeroPadded(t.Year, 4) + "-" + ZeroPadded(t.Month, 2) + "-" + ZeroPadded(t.Day, 2) + " " +
         ZeroPadded(t.Hour, 2) + ":" + ZeroPadded(t.Minute, 2) + ":" + ZeroPadded(t.Second, 2);
}

std::optional<platform::LocalTime> ReadDateTime(std::string_view text) {
  // yyyy-mm-dd hh:mm:ss
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':')
    return std::nullopt;
  const auto part = [&](size_t at, size_t size) {
    return ReadCount(text.substr(at, size), size, 9999);
  };
  const auto year = part(0, 4), month = part(5, 2), day = part(8, 2);
  const auto hour = part(11, 2), minute = part(14, 2), second = part(17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  // The order matters: the month's range is tested before DaysInMonth uses it as an index.
  // 2028-02-29 passes, 2026-02-29 does not, and a leap second written as 60 is refused.
  if (*year < 1 || *month < 1 || *month > 12 || *day < 1 ||
      *day > DaysInMonth(static_cast<int>(*year), static_cast<int>(*month)) || *hour > 23 ||
      *minute > 59 || *second > 59)
    return std::nullopt;
  return platform::LocalTime{static_cast<int>(*year),   static_cast<int>(*month),
                             static_cast<int>(*day),    static_cast<int>(*hour),
                             static_cast<int>(*minute), static_cast<int>(*second)};
}

std::string CreditsText(double credits) {
  // ReadCredits refuses infinities and NaN, so one written as it is would make the whole file
  // count as damaged. NaN becomes 0 and an infinity the largest finite double of its sign.
  if (!std::isfinite(credits))
    credits = std::isnan(credits) ? 0 : std::copysign(1.7976931348623157e308, credits);
  char digits[64];
  const auto written = std::to_chars(digits, digits + sizeof digits, std::fabs(credits));
  // The sign comes from the comparison and the digits from the absolute value, so negative zero is
  // written "+0". The shortest form of a double fits well within the 64 characters.
  return (credits < 0 ? "-" : "+") + std::string(digits, written.ptr);
}

std::optional<double> ReadCredits(std::string_view text) {
  if (!CreditsShape(text)) return std::nullopt;
  double magnitude = 0;
  const char* end = text.data() + text.size();
  // Begins after the sign because from_chars accepts no leading plus. A magnitude beyond a double,
  // such as "+1e999", comes back as an error and is refused.
  const auto read = std::from_chars(text.data() + 1, end, magnitude);
  if (read.ec != std::errc{} || read.ptr != end || !std::isfinite(magnitude)) return std::nullopt;
  return text[0] == '-' ? -magnitude : magnitude;
}

std::string CallerForFiles(std::string_view name) {
  std::string shown = platform::Trim(name);
  for (char& c : shown) {
    // Where char is signed, bytes from 0x80 up are negative; without the cast they would all
    // compare below 32 and accented letters would turn into "?".
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127 || c == kCsi8) c = '?';
  }
  // The cut can fall just after a blank, and a name ending in one would not pass ReadRecord, hence
  // the second trim.
  if (shown.size() > kLongestCaller) shown = platform::TrimRight(shown.substr(0, kLongestCaller));
  return shown.empty() ? "(unknown)" : shown;
}

std::string CallerKey(std::string_view caller) { return platform::UpperCase(caller); }

std::string ScoreFileHeader(const platform::LocalTime& since) {
  return kSinceMark + DateTimeText(since) + "\r\n" + kColumns + "\r\n";
}

std::string ScoreLine(const ScoreRecord& r) {
  using platform::SpacePadded;
  using platform::ZeroPadded;
  // Right-aligned columns, each after at least one blank.
  std::string credits = CreditsText(r.Credits);
  // Longer credits are not cut but push the name to the right; the line still reads, since fields
  // are found by blanks and not by column.
  if (credits.size() < 14) credits.insert(0, 14 - credits.size(), ' ');
  return ZeroPadded(r.Year, 4) + "-" + ZeroPadded(r.Month, 2) + "  " + DateTimeText(r.LastGame) +
         " " + SpacePadded(r.Node, 5) + " " + SpacePadded(r.Games, 6) + " " +
         SpacePadded(r.SongsPlayed, 6) + " " + SpacePadded(r.SongsNamed, 6) + " " +
         SpacePadded(r.SongsBySight, 6) + " " + credits + "  " + CallerForFiles(r.Caller);
}

ScoreFileText ParseScoreFile(std::string_view bytes) {
  ScoreFileText file;
  std::unordered_set<std::string> seen;  // caller and month
  for (size_t start = 0; start < bytes.size();) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Kept before any test, so comments and empty lines count in the line numbers and survive when
    // AddGame writes the file again.
    file.Lines.emplace_back(line);
    const auto number = static_cast<int64_t>(file.Lines.size());
    if (line.empty()) continue;
    if (line[0] == '#') {
      const std::string_view mark = kSinceMark;
      // The first mark with a readable date wins. One with an unreadable date leaves Since unset
      // and does not count as damage.
      if (!file.Since && line.substr(0, mark.size()) == mark)
        file.Since = ReadDateTime(line.substr(mark.size()));
      continue;
    }
    std::string problem;
    auto record = ReadRecord(line, problem);
    // Names as the line spells them: two old lines that differ only where one held 0x9B
    // are not one caller's second line.
    if (record && !seen.insert(std::to_string(record->Year * 100 + record->Month) +
                               CallerKey(RawCaller(line)))
                       .second) {
      problem = "a second line of the same caller and month";
      record.reset();
    }
    if (!record) {
      // A fresh result, so that none of the records read before the bad line can be taken for the
      // whole file.
      ScoreFileText damaged;
      damaged.BadLine = number;
      damaged.Problem = problem;
      return damaged;
    }
    file.RecordLines.push_back(file.Lines.size() - 1);
    file.Records.push_back(std::move(*record));
  }
  return file;
}

GameAdded AddGame(const ScoreFileText& file, const GameResult& game) {
  std::vector<std::string> lines = file.Lines;
  // A damaged text has no lines either, so it too gets a new header, dated at this game.
  if (lines.empty()) {
    lines.push_back(kSinceMark + DateTimeText(game.When));
    lines.push_back(kColumns);
  }
  const std::string caller = CallerForFiles(game.Caller);
  GameAdded added;
  ScoreRecord& r = added.Record;
  // One past the last line stands for "no line yet"; a match below replaces it with the line to
  // overwrite.
  size_t line = lines.size();
  for (size_t i = 0; i < file.Records.size(); ++i) {
    const ScoreRecord& old = file.Records[i];
    if (old.Year == game.When.Year && old.Month == game.When.Month &&
        CallerKey(old.Caller) == CallerKey(caller)) {
      // The old figures are the base for the sums that follow. A line with 3 games and 12 songs,
      // given a game of 5 songs, becomes 4 and 17; without a match the sums start from zero.
      r = old;
      line = file.RecordLines[i];
    }
  }
  r.Year = game.When.Year;
  r.Month = game.When.Month;
  r.LastGame = game.When;
  r.Node = game.Node;
  r.Games += 1;
  r.SongsPlayed += game.SongsPlayed;
  r.SongsNamed += game.SongsNamed;
  r.SongsBySight += game.SongsBySight;
  r.Credits = AddCredits(r.Credits, game.Credits);
  r.Caller = caller;
  if (line == lines.size())
    lines.push_back(ScoreLine(r));
  else
    lines[line] = ScoreLine(r);
  // Every line gets CR LF here, so a file that had bare LF ends is converted by its next game.
  for (const std::string& text : lines) added.Bytes += text + "\r\n";
  return added;
}

}  // namespace scores
