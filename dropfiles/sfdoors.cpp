/*
 * Converts the lines of an SFDOORS.DAT to a caller record and back. Parsing fills the record and
 * also keeps the raw lines in carried.Lines. Formatting takes the values the record owns from the
 * record and the rest from those kept lines, so it needs the CarriedValues that the parse filled.
 */
#include "dropfiles/sfdoors.h"

#include "platform/numbers.h"

namespace dropfiles {

std::string SfDoorsLogonText(int64_t seconds) {
  return Number(seconds / 3600) + ":" + Number((seconds % 3600) / 60);
}

void ParseSfDoors(const std::vector<std::string>& lines, const ParseContext& context,
                  CallerRecord& caller, CarriedValues& carried) {
  using platform::ReadInt16;
  using platform::ReadInt32;
  auto line = [&](size_t n) -> const std::string& { return LineAt(lines, n); };

  caller.DropFileType = kSfDoorsType;
  caller.LocalDisplay = -1;
  caller.LastDateOn = platform::DashedDate(context.Now);
  LogonAtNow(caller, context);
  caller.TimesOn = 1;
  carried.Lines = lines;
  carried.LinesRead = lines.size();

  caller.UserRecordNumber = ReadInt16(line(1));
  caller.UserName = line(2);
  caller.Password = line(3);
  caller.FirstName = line(4);
  // A rate that reads as 0 becomes "LOCAL", which FormatSfDoors turns back into "0"; other rates
  // keep their text.
  caller.BaudText = platform::ReadNumber(line(5)) != 0 ? line(5) : "LOCAL";
  caller.ComPort = ReadInt16(line(6));
  caller.MinutesLeft = ReadInt16(line(7));
  // Without TRUE both modes keep the value the record came in with.
  if (platform::UpperCase(line(10)) == "TRUE") {
    caller.AnsiMode = -1;
    caller.ColorMode = -1;
  }
  caller.SecurityLevel = ReadInt32(line(11));
  caller.Uploads = ReadInt32(line(12));
  caller.Downloads = ReadInt32(line(13));
  // Line 15 is the logon in seconds after midnight; LogonMinute stays the door's start.
  caller.LogonTimeText = SfDoorsLogonText(CarriedNumber(line(15)));
  // 1 means yes here, while ParseTriBbs stores -1; FormatSfDoors tests for 1, so the two must
  // change together.
  caller.ErrorCorrected = platform::UpperCase(line(21)) == "TRUE" ? 1 : 0;
  caller.NodeNumber = ReadInt16(line(24));
  caller.HomePhone = line(31);
  caller.City = line(32);
}

std::string FormatSfDoors(const CallerRecord& caller, const CarriedValues& carried) {
  auto line = [&](size_t n) -> const std::string& { return LineAt(carried.Lines, n); };
  auto number = [&](size_t n) { return CarriedNumberText(line(n)); };
  // Position is meaning: entry n becomes file line n, so these 24 entries must keep their order
  // and count.
  std::vector<std::string> out = {
      Number(caller.UserRecordNumber),
      caller.UserName,
      caller.Password,
      caller.FirstName,
      caller.BaudText == "LOCAL" ? std::string("0") : caller.BaudText,
      Number(caller.ComPort),
      Number(caller.MinutesRemaining),
      number(8),
      line(9),
      line(10),
      Number(caller.SecurityLevel),
      Number(caller.Uploads),
      Number(caller.Downloads),
      number(14),
      number(15),
      line(16),  // the BBS reads it back in the unit it wrote: as read
      line(17),
      line(18),
      line(19),
      line(20),
      caller.ErrorCorrected == 1 ? "TRUE" : "FALSE",
      line(22),
      line(23),
      Number(caller.NodeNumber),
  };
  for (size_t n = 25; n <= 30; ++n) out.push_back(number(n));
  out.push_back(caller.HomePhone);
  out.push_back(caller.City);
  if (!line(33).empty()) out.push_back(line(33));
  return JoinCrLf(out);
}

}  // namespace dropfiles
