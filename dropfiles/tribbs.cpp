#include "dropfiles/tribbs.h"

#include "platform/numbers.h"

namespace dropfiles {

void ParseTriBbs(const std::vector<std::string>& lines, const ParseContext& context,
                 CallerRecord& caller, CarriedValues& carried) {
  using platform::ReadInt16;
  using platform::Trim;
  auto line = [&](size_t n) -> const std::string& { return LineAt(lines, n); };

  caller.DropFileType = kTriBbsType;
  carried.Lines = lines;
  carried.LinesRead = lines.size();

  caller.UserRecordNumber = ReadInt16(line(1));
  caller.UserName = line(2);
  // A name of one word leaves FirstName as it was.
  if (HasBlank(caller.UserName)) caller.FirstName = BeforeFirstBlank(caller.UserName);
  caller.Password = line(3);
  caller.SecurityLevel = platform::ReadInt32(line(4));
  caller.ExpertText = Trim(line(5));
  caller.AnsiMode = Trim(line(6)) == "Y" ? -1 : 0;
  caller.MinutesLeft = ReadInt16(line(7));
  caller.HomePhone = line(8);
  caller.City = line(9);
  caller.BirthDate = line(10);
  caller.NodeNumber = ReadInt16(line(11));
  caller.ComPort = ReadInt16(line(12));
  caller.BaudText = line(13) == "0" ? std::string("LOCAL") : line(13);
  caller.PortRateText = line(14) == "0" ? caller.BaudText : line(14);
  // Yes is -1 here but 1 in ParseSfDoors and ParseUserInfo; FormatTriBbs compares with -1.
  caller.ErrorCorrected = Trim(line(16)) == "Y" ? -1 : 0;
  caller.SysopName = Trim(line(18));
  if (HasBlank(caller.SysopName)) {
    const size_t blank = caller.SysopName.find(' ');
    caller.SysopFirstName = caller.SysopName.substr(0, blank);
    // Everything after the first blank counts as the last name: "Jane B Caller" gives "B Caller".
    caller.SysopLastName = caller.SysopName.substr(blank + 1);
  }

  caller.LocalDisplay = -1;
  LogonAtNow(caller, context);
  caller.TimesOn = 1;
  caller.LastDateOn = "01-01-80";
}

std::string FormatTriBbs(const CallerRecord& caller, const CarriedValues& carried) {
  auto line = [&](size_t n) -> const std::string& { return LineAt(carried.Lines, n); };
  // Entry n becomes file line n, so the order must match the numbers used in ParseTriBbs.
  return JoinCrLf({
      Number(caller.UserRecordNumber),
      caller.UserName,
      caller.Password,
      Number(caller.SecurityLevel),
      caller.ExpertText,
      YesNo(caller.AnsiMode == -1),
      Number(caller.MinutesRemaining),
      caller.HomePhone,
      caller.City,
      caller.BirthDate,
      Number(caller.NodeNumber),
      Number(caller.ComPort),
      caller.BaudText == "LOCAL" ? std::string("0") : caller.BaudText,
      caller.PortRateText == "LOCAL" ? std::string("0") : caller.PortRateText,
      line(15),
      YesNo(caller.ErrorCorrected == -1),
      line(17),
      caller.SysopName,
  });
}

}  // namespace dropfiles
