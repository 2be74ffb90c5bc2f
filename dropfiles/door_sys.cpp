/*
 * Reads a DOOR.SYS into the caller record and writes it back with the door's changes. ParseDoorSys
 * keeps the raw lines and their count in the carried values; FormatDoorSys uses them for the
 * fields the record does not supply and to decide how long the new file is.
 */
#include "dropfiles/door_sys.h"

#include "platform/numbers.h"

namespace dropfiles {

namespace {

// Only a capital "Y" counts as set; -1 is the value FormatDoorSys tests for these toggles.
int16_t Flag(const std::string& line) { return line == "Y" ? -1 : 0; }

// 06/15/94 becomes 06-15-94: the first two characters, characters 4 and 5, the last two.
std::string DashedLastDate(const std::string& line) {
  // Without this an empty date would become "--".
  if (line.empty()) return {};
  // A four-digit year is shortened too: 06/15/1994 becomes 06-15-94.
  return Left(line, 2) + "-" + Mid(line, 4, 2) + "-" + Right(line, 2);
}

}  // namespace

void ParseDoorSys(const std::vector<std::string>& lines, const ParseContext& context,
                  CallerRecord& caller, CarriedValues& carried) {
  using platform::ReadInt16;
  using platform::ReadInt32;
  auto line = [&](size_t n) -> const std::string& { return LineAt(lines, n); };

  caller.DropFileType = kDoorSysType;
  carried.Lines = lines;
  carried.LinesRead = lines.size();

  caller.BaudText = line(2);
  caller.ComPortText = line(1);
  if (platform::UpperCase(line(1)) == "LOCAL") caller.ComPortText = "COM0:";
  caller.ComPort = PortNumberOf(caller.ComPortText);
  if (caller.ComPort < 1 || caller.ComPort > 15) {
    caller.ComPort = 0;
    caller.LocalMode = 1;
    caller.BaudText = "LOCAL";
  }

  caller.NodeNumber = ReadInt16(line(4));
  caller.PortRateText = line(5);
  caller.LocalDisplay = Flag(line(6));
  caller.PrintToggle = Flag(line(7));
  caller.PageToggle = Flag(line(8));
  caller.AlarmToggle = Flag(line(9));
  caller.UserName = line(10);
  caller.City = line(11);
  caller.HomePhone = line(12);
  caller.DataPhone = line(13);
  caller.Password = line(14);
  caller.SecurityLevel = ReadInt32(line(15));
  caller.TimesOn = ReadInt16(line(16));
  caller.LastDateOn = DashedLastDate(line(17));
  caller.MinutesLeft = ReadInt16(line(19));
  // Put in capitals before the comparison below, so "gr" also turns colour on; the capitals are
  // written back.
  caller.GraphicsText = platform::UpperCase(line(20));
  caller.ColorMode = (caller.GraphicsText == "GR" || caller.GraphicsText == "RIP") ? -1 : 0;
  caller.PageLength = ReadInt16(line(21));
  caller.ExpertText = line(22);
  caller.UserRecordNumber = ReadInt16(line(26));
  caller.ProtocolText = line(27);
  caller.Uploads = ReadInt32(line(28));
  caller.Downloads = ReadInt32(line(29));
  caller.BirthDate = line(32);
  caller.Alias = line(36);
  // Set is 1 here, not the -1 of the toggles above, and FormatDoorSys compares with 1. Change both
  // together.
  caller.ErrorCorrected = line(38) == "Y" ? 1 : 0;
  caller.LogonTimeText = line(44);
  if (caller.LogonTimeText.empty())
    LogonAtNow(caller, context);
  else
    caller.LogonMinute = LogonMinuteFrom(caller.LogonTimeText, platform::MinuteOfDay(context.Now));
}

std::string FormatDoorSys(const CallerRecord& caller, const CarriedValues& carried) {
  auto line = [&](size_t n) -> const std::string& { return LineAt(carried.Lines, n); };
  auto number = [&](size_t n) { return CarriedNumberText(line(n)); };
  std::vector<std::string> out = {
      caller.ComPortText,
      line(2),
      number(3),
      Number(caller.NodeNumber),
      caller.PortRateText,
      YesNo(caller.LocalDisplay == -1),
      YesNo(caller.PrintToggle == -1),
      YesNo(caller.PageToggle == -1),
      YesNo(caller.AlarmToggle == -1),
      caller.UserName,
      caller.City,
      caller.HomePhone,
      caller.DataPhone,
      caller.Password,
      Number(caller.SecurityLevel),
      Number(caller.TimesOn),
      caller.LastDateOn,
      line(18),
      Number(caller.MinutesRemaining),
      caller.GraphicsText,
      Number(caller.PageLength),
      caller.ExpertText,
      line(23),
      line(24),
      line(25),
      Number(caller.UserRecordNumber),
      caller.ProtocolText,
      Number(caller.Uploads),
      Number(caller.Downloads),
      number(30),
      number(31),
      caller.BirthDate,
  };
  // Lines 33 and 34 (two paths in most files) decide how long the file is. Some BBS
  // packages leave them empty in a full 52-line file: that file keeps all 52 lines.
  const bool full = carried.LinesRead > 34;
  if (!full && line(33).empty()) return JoinCrLf(out);
  out.push_back(line(33));
  if (!full && line(34).empty()) return JoinCrLf(out);
  out.push_back(line(34));
  out.push_back(line(35));
  out.push_back(caller.Alias);
  out.push_back(line(37));
  out.push_back(YesNo(caller.ErrorCorrected == 1));
  out.push_back(line(39));
  out.push_back(line(40));
  out.push_back(number(41));
  out.push_back(number(42));
  out.push_back(line(43));
  out.push_back(caller.LogonTimeText);
  out.push_back(line(45));
  for (size_t n = 46; n <= 49; ++n) out.push_back(number(n));
  out.push_back(line(50));
  out.push_back(number(51));
  out.push_back(number(52));
  return JoinCrLf(out);
}

}  // namespace dropfiles
