/*
 * Fills the caller record from the eleven lines of a DOOR32.SYS. The comm type, handle and
 * software name go into the carried values instead, and LocalMode is not touched here. What the
 * file does not tell, such as the logon time, comes from the clock or a fixed value.
 */
#include "dropfiles/door32_sys.h"

#include "platform/numbers.h"

namespace dropfiles {

namespace {

// A handle that is not a number names no descriptor.
int64_t HandleOf(const std::string& text) {
  const char first = text.empty() ? '\0' : text[0];
  // Only the first character is tested: "COM1" and an empty line give -1, since 0 would name a
  // real descriptor.
  if (!(first == '-' || first == '+' || platform::IsDigit(first))) return -1;
  return CarriedNumber(text);
}

}  // namespace

void ParseDoor32Sys(const std::vector<std::string>& lines, const ParseContext& context,
                    CallerRecord& caller, CarriedValues& carried) {
  using platform::ReadInt16;
  auto line = [&](size_t n) -> const std::string& { return LineAt(lines, n); };

  caller.DropFileType = kDoor32SysType;
  carried.Lines = lines;
  carried.LinesRead = lines.size();

  carried.Door32CommType = CarriedNumber(line(1));
  carried.Door32Handle = HandleOf(line(2));
  caller.BaudText = line(3);
  caller.PortRateText = line(3);
  carried.Door32Software = line(4);
  caller.UserRecordNumber = ReadInt16(line(5));
  caller.UserName = line(6);
  caller.Alias = line(7);
  caller.SecurityLevel = platform::ReadInt32(line(8));
  caller.MinutesLeft = ReadInt16(line(9));
  // Emulation: 0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 Max graphics.
  const int64_t emulation = CarriedNumber(line(10));
  // Emulations 1 to 4 set both mode flags to -1; 0 or an unlisted 5 clears them.
  const int16_t graphics = (emulation >= 1 && emulation <= 4) ? -1 : 0;
  caller.AnsiMode = graphics;
  caller.ColorMode = graphics;
  caller.GraphicsText = line(10);
  caller.NodeNumber = ReadInt16(line(11));

  caller.LocalDisplay = -1;
  caller.TimesOn = 1;
  caller.LastDateOn = platform::DashedDate(context.Now);
  LogonAtNow(caller, context);
}

}  // namespace dropfiles
