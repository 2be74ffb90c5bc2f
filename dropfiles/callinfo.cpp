/*
 * Turns the lines of a CALLINFO.BBS into the caller record, and the record back into such lines.
 * ParseCallInfo also stores the raw lines in the carried values. FormatCallInfo takes from there
 * the lines it does not fill from the record, so it has to be given the carried values that a
 * parse filled. One rate table serves both directions.
 */
#include "dropfiles/callinfo.h"

#include <algorithm>

#include "platform/numbers.h"

namespace dropfiles {

namespace {

struct RateCode {
  std::string_view Code, Baud;
};
// Codes become rates on reading and rates become codes on writing. A text outside the table, such
// as "38400", passes through unchanged both ways.
constexpr RateCode kRateCodes[] = {{"0", "2400"}, {"1", "300"},   {"2", "1200"},
                                   {"3", "9600"}, {"4", "19200"}, {"5", "LOCAL"}};

}  // namespace

void ParseCallInfo(const std::vector<std::string>& lines, const ParseContext& context,
                   CallerRecord& caller, CarriedValues& carried) {
  using platform::ReadInt16;
  using platform::ReadInt32;
  auto line = [&](size_t n) -> const std::string& { return LineAt(lines, n); };

  caller.DropFileType = kCallInfoType;
  carried.Lines = lines;
  carried.LinesRead = lines.size();

  caller.UserName = line(1);
  caller.BaudText = line(2);
  for (const RateCode& rate : kRateCodes)
    if (line(2) == rate.Code) caller.BaudText = std::string(rate.Baud);
  // LocalMode is only ever raised in this parser; for a remote call it keeps the value it had on
  // entry.
  if (caller.BaudText == "LOCAL") caller.LocalMode = 1;
  caller.City = line(3);
  caller.SecurityLevel = ReadInt32(line(4));
  caller.MinutesLeft = ReadInt16(line(5));
  caller.GraphicsText = line(6);
  caller.ColorMode = line(6) == "COLOR" ? -1 : 0;
  caller.Password = line(7);
  caller.UserRecordNumber = ReadInt16(line(8));
  caller.MinutesUsed = ReadInt16(line(9));
  caller.LogonTimeText = platform::Trim(Left(line(11), 5));
  caller.LogonMinute = LogonMinuteFrom(caller.LogonTimeText, platform::MinuteOfDay(context.Now));
  caller.HomePhone = line(17);
  caller.LastDateOn = Left(line(18), 8);
  std::replace(caller.LastDateOn.begin(), caller.LastDateOn.end(), '/', '-');
  caller.ExpertText = line(19);
  caller.ProtocolText = line(20);
  caller.TimesOn = ReadInt16(line(22));
  caller.PageLength = ReadInt16(line(23));
  caller.Uploads = ReadInt32(line(25));
  caller.Downloads = ReadInt32(line(26));
  if (platform::UpperCase(line(28)) == "LOCAL") {
    caller.BaudText = "LOCAL";
    caller.LocalMode = 1;
  }
  caller.ComPortText = line(29);
  caller.ComPort = PortNumberOf(caller.ComPortText);
  if (caller.ComPort < 1 || caller.ComPort > 15) {
    caller.ComPort = 0;
    caller.LocalMode = 1;
    caller.BaudText = "LOCAL";
  }
  caller.BirthDate = line(30);
  caller.NodeNumber = 1;
  if (!line(31).empty()) caller.PortRateText = line(31);
  if (line(33).find("MNP") != std::string::npos) caller.ErrorCorrected = -1;
  // Replaces the default of 1 set above; a zero or negative number is raised to 1.
  if (!line(35).empty()) caller.NodeNumber = std::max<int16_t>(1, ReadInt16(line(35)));
  caller.LocalDisplay = -1;
}

std::string FormatCallInfo(const CallerRecord& caller, const CarriedValues& carried) {
  auto line = [&](size_t n) -> const std::string& { return LineAt(carried.Lines, n); };
  auto number = [&](size_t n) { return CarriedNumberText(line(n)); };
  std::string rate = caller.BaudText;
  for (const RateCode& code : kRateCodes)
    if (caller.BaudText == code.Baud) rate = std::string(code.Code);
  return JoinCrLf({
      caller.UserName,
      rate,
      caller.City,
      Number(caller.SecurityLevel),
      Number(caller.MinutesRemaining),
      caller.GraphicsText,
      caller.Password,
      Number(caller.UserRecordNumber),
      Number(caller.MinutesUsed),
      line(10),
      line(11),
      line(12),
      number(13),
      number(14),
      number(15),
      number(16),
      caller.HomePhone,
      line(18),
      caller.ExpertText,
      caller.ProtocolText,
      line(21),
      Number(caller.TimesOn),
      Number(caller.PageLength),
      line(24),
      Number(caller.Uploads),
      Number(caller.Downloads),
      line(27),
      line(28),
      caller.ComPortText,
      caller.BirthDate,
      caller.PortRateText,
      line(32),
      line(33),
      line(34),
      Number(caller.NodeNumber),
      line(36),
  });
}

}  // namespace dropfiles
