/*
 * Reads a DORINFOx.DEF into the caller record and writes it back. The port decides whether the
 * call is local, and the node comes from the path, not the lines. Lines the record does not supply
 * are written from the raw copy the parser keeps.
 */
#include "dropfiles/dorinfo.h"

#include "platform/numbers.h"

namespace dropfiles {

void ParseDorInfo(const std::vector<std::string>& lines, const ParseContext& context,
                  CallerRecord& caller, CarriedValues& carried) {
  using platform::ReadInt16;
  auto line = [&](size_t n) -> const std::string& { return LineAt(lines, n); };

  caller.DropFileType = kDorInfoType;
  carried.Lines = lines;
  carried.LinesRead = lines.size();

  caller.ComPortText = line(4);
  // Line 5 is "2400 BAUD,N,8,1"; a few packages write the bare rate ("19200").
  if (HasBlank(line(5)))
    caller.BaudText = BeforeFirstBlank(line(5));
  else if (!line(5).empty())
    caller.BaudText = line(5);
  caller.ComPort = PortNumberOf(caller.ComPortText);
  // Both branches set LocalMode, so a value from before the parse does not survive.
  if (caller.ComPort >= 1 && caller.ComPort <= 15) {
    caller.LocalMode = 0;
  } else {
    caller.LocalMode = 1;
    caller.ComPort = 0;
    caller.BaudText = "LOCAL";
  }
  caller.FirstName = line(7);
  caller.LastName = line(8);
  caller.City = line(9);
  caller.GraphicsText = line(10);
  // Anything but "0" means colour, an empty line included.
  caller.ColorMode = line(10) == "0" ? 0 : -1;
  caller.SecurityLevel = platform::ReadInt32(line(11));
  caller.MinutesLeft = ReadInt16(line(12));
  caller.UserName = caller.FirstName + " " + caller.LastName;

  // The x of DORINFOx.DEF: the eighth of the last twelve characters of the path.
  caller.NodeNumber = ReadInt16(Mid(Right(caller.DropFilePath, 12), 8, 1));
  // DORINFO3.DEF has exactly twelve characters, the eighth being 3; a result below 1 becomes node
  // 1.
  if (caller.NodeNumber < 1) caller.NodeNumber = 1;

  caller.LocalDisplay = -1;
  // Copied after the port check, so a local call has "LOCAL" here as well.
  caller.PortRateText = caller.BaudText;
  LogonAtNow(caller, context);
  caller.TimesOn = 1;
  caller.LastDateOn = "01-01-80";
}

std::string FormatDorInfo(const CallerRecord& caller, const CarriedValues& carried) {
  auto line = [&](size_t n) -> const std::string& { return LineAt(carried.Lines, n); };
  std::vector<std::string> out = {
      platform::Trim(line(1)),
      line(2),
      line(3),
      caller.LocalMode == 1 ? std::string("COM0") : caller.ComPortText,
      line(5),
      line(6),
      caller.FirstName,
      caller.LastName,
      caller.City,
      caller.GraphicsText,
      platform::NumberText(caller.SecurityLevel),
      platform::NumberText(caller.MinutesRemaining),
  };
  if (!line(13).empty()) out.push_back(line(13));
  return JoinCrLf(out);
}

}  // namespace dropfiles
