/*
 * Turns the single line of GTUSER.BBS into the caller's record. The positions of nine blanks are
 * found first and the fields are then cut out between neighbouring blanks, so a line with too few
 * is refused before a field is taken. The minutes left come from the two limits in the line, the
 * logon time and the clock.
 */
#include "dropfiles/gtuser.h"

#include <algorithm>
#include <array>

#include "context/error_lines.h"
#include "platform/exits.h"
#include "platform/numbers.h"

namespace dropfiles {

namespace {

// INSTR(start, text, " "): 1-based position of the next blank, 0 when there is none.
size_t NextBlank(const std::string& text, size_t start) {
  // A blank at the very end of the text makes the next start size + 1, which ends here as 0.
  if (start == 0 || start > text.size()) return 0;
  const size_t at = text.find(' ', start - 1);
  return at == std::string::npos ? 0 : at + 1;
}

}  // namespace

// The three ranges join into one falling scale: 0 to 9 give 62 to 53, A to Z give 52 to 27, a to z
// give 26 to 1. Other characters give 63.
int32_t GtUserSecurityLevel(unsigned char first) {
  if (platform::IsDigit(static_cast<char>(first))) return 110 - first;
  if (first >= 'A' && first <= 'Z') return 117 - first;
  if (first >= 'a' && first <= 'z') return 123 - first;
  return 63;
}

void ParseGtUser(const std::vector<std::string>& lines, const ParseContext& context,
                 CallerRecord& caller, CarriedValues& carried) {
  caller.DropFileType = kGtUserType;
  carried.Lines = lines;
  carried.LinesRead = lines.size();
  const std::string& line = LineAt(lines, 1);

  // Blank positions b1..b9; b7 is searched from the second character after b6.
  std::array<size_t, 10> b{};
  b[1] = NextBlank(line, 1);
  for (size_t k = 2; k <= 9; ++k) {
    if (b[k - 1] == 0) platform::ErrorTrap(5, lines::kGtUserRead);
    // Starting one character later lets field 6 begin with a padding blank: it is not taken for
    // b7, and Trim drops it.
    b[k] = NextBlank(line, b[k - 1] + (k == 7 ? 2 : 1));
  }
  // b9 is the right edge of field 8, the last one cut out; the loop tests only b1 to b8.
  if (b[9] == 0) platform::ErrorTrap(5, lines::kGtUserRead);
  auto field = [&](size_t k) { return platform::Trim(Mid(line, b[k], b[k + 1] - b[k])); };

  caller.SecurityLevel = GtUserSecurityLevel(static_cast<unsigned char>(line[0]));
  caller.FirstName = field(1);
  caller.LastName = field(2);
  if (caller.LastName == ";") caller.LastName = " ";
  caller.UserName = caller.FirstName + " " + caller.LastName;

  const std::string rates = field(4);
  const size_t comma = rates.find(',');
  // 38400,2400 gives PortRateText 38400 and BaudText 2400; without a comma PortRateText keeps what
  // it held.
  if (comma != std::string::npos) {
    caller.PortRateText = platform::TrimLeft(rates.substr(0, comma));
    caller.BaudText = platform::TrimRight(rates.substr(comma + 1));
  } else {
    caller.BaudText = rates;
  }
  if (rates.find("LOCAL") != std::string::npos) {
    caller.BaudText = "LOCAL";
    caller.LocalMode = 1;
  }
  caller.ColorMode = field(5) == "ANSI" ? -1 : 0;
  caller.LastDateOn = field(6);

  caller.LogonTimeText = Right(line, 5);
  const int16_t now_minute = platform::MinuteOfDay(context.Now);
  caller.LogonMinute = LogonMinuteFrom(caller.LogonTimeText, now_minute);
  // Minutes since logon survive one midnight, as every other elapsed time does.
  int32_t since_logon = now_minute - caller.LogonMinute;
  // Logon at 23:50 is minute 1430 and 00:10 is minute 10: 10 - 1430 + 1440 = 20 minutes, so a
  // limit of 60 leaves 40.
  if (since_logon < 0) since_logon += 1440;
  const int64_t allowed = std::min(platform::ReadInt32(field(7)), platform::ReadInt32(field(8)));
  // Subtracted in 64 bits and clamped before the cast, so an extreme limit cannot wrap round.
  caller.MinutesLeft =
      static_cast<int16_t>(std::clamp<int64_t>(allowed - since_logon, -32768, 32767));
  caller.LocalDisplay = -1;
}

}  // namespace dropfiles
