/*
 * Converts the lines of a USERINFO.DAT to a caller record and back. The parse sets only the fields
 * this format supplies and leaves the others as an earlier read filled them. Lines without a field
 * return from carried.Lines.
 */
#include "dropfiles/userinfo.h"

#include "platform/numbers.h"

namespace dropfiles {

void ParseUserInfo(const std::vector<std::string>& lines, const ParseContext& context,
                   CallerRecord& caller, CarriedValues& carried) {
  auto line = [&](size_t n) -> const std::string& { return LineAt(lines, n); };

  caller.DropFileType = kUserInfoType;
  carried.Lines = lines;
  carried.LinesRead = lines.size();

  caller.UserName = line(1);
  caller.BaudText = line(2);
  caller.ErrorCorrected = line(5) == "Y" ? 1 : 0;
  caller.LogonTimeText = platform::Trim(Left(line(6), 5));
  // A text that names no time falls back to the current minute.
  caller.LogonMinute = LogonMinuteFrom(caller.LogonTimeText, platform::MinuteOfDay(context.Now));
  caller.MinutesLeft = platform::ReadInt16(line(8));
  caller.Alias = line(15);
}

std::string FormatUserInfo(const CallerRecord& caller, const CarriedValues& carried) {
  auto line = [&](size_t n) -> const std::string& { return LineAt(carried.Lines, n); };
  auto number = [&](size_t n) { return CarriedNumberText(line(n)); };
  return JoinCrLf({
      caller.UserName,
      caller.BaudText,
      line(3),
      line(4),
      YesNo(caller.ErrorCorrected == 1),
      line(6),
      line(7),
      Number(caller.MinutesRemaining),
      line(9),
      number(10),
      number(11),
      line(12),
      number(13),
      line(14),
      caller.Alias,
      line(16),
      number(17),
      number(18),
      platform::Trim(line(19)),
  });
}

}  // namespace dropfiles
