#include "dropfiles/userinfo.h"

#include "context/error_lines.h"
#include "platform/numbers.h"

namespace dropfiles {

void ParseUserInfo(const std::vector<std::string>& lines, const ParseContext& context,
                   CallerRecord& caller, CarriedValues& carried) {
  auto line = [&](size_t n) -> const std::string& { return LineAt(lines, n); };

  caller.DropFileType = 8;
  carried.Lines = lines;
  carried.LinesRead = lines.size();

  caller.UserName = line(1);
  caller.BaudText = line(2);
  caller.ErrorCorrected = line(5) == "Y" ? 1 : 0;
  caller.LogonTimeText = platform::Trim(Left(line(6), 5));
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

DropFileResult ReadUserInfo(const DropFileIo& io, CallerRecord& caller, CarriedValues& carried) {
  caller.DropFileType = 8;
  const auto lines =
      ReadTextDropFile(io.Env, caller.DropFilePath, lines::kUserInfoRead, kUserInfoLines, true);
  if (!lines) return {DropFileFailure::FileMissing, lines::kUserInfoRead};
  ParseUserInfo(*lines, {io.Now}, caller, carried);
  return {};
}

void WriteUserInfo(const DropFileIo& io, const CallerRecord& caller, const CarriedValues& carried) {
  WriteTextDropFile(io.Env, caller.DropFilePath, FormatUserInfo(caller, carried),
                    lines::kUserInfoWrite);
}

}  // namespace dropfiles
