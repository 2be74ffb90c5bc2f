// ErrorTrap's screen and the error log KARVEL.ERR.
#include "door/error_trap.h"

#include "door/error_log_advice.h"
#include "door/failure_advice.h"
#include "door/tell_sysop.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/delay.h"
#include "platform/error_log.h"
#include "platform/numbers.h"
#include "screen/helpers.h"
#include "screen/local_screen.h"
#include "screen/output.h"

namespace door {

namespace {

// 128 (blink) + 64 (background 4, red, times 16) + 15 (bright white) = 207.
constexpr uint8_t kBannerAttribute = 207;  // blinking bright white on red

// The messages of the run-time error numbers; any other number is "Undefined error".
struct ErrorName {
  int16_t Number;
  std::string_view Text;
};
constexpr ErrorName kErrorNames[] = {
    {1, "NEXT without FOR"},    {2, "Syntax Error"},           {3, "RETURN without GOSUB"},
    {4, "Out of DATA"},         {5, "Illegal Function Call"},  {6, "Overflow"},
    {7, "Out of Memory"},       {9, "Subscript out of range"}, {10, "Duplicate Definition"},
    {11, "Division by Zero"},   {13, "Type Mismatch"},         {14, "Out of String Space"},
    {24, "Device Timeout"},     {26, "FOR without NEXT"},      {29, "WHILE without WEND"},
    {30, "WEND without WHILE"}, {50, "FIELD overflow"},        {52, "Bad File Number"},
    {53, "File not found"},     {54, "Bad File Mode"},         {55, "File already OPEN"},
    {57, "Device I/O Error"},   {58, "File Already Exists"},   {61, "Disk Full"},
    {62, "Input Past End"},     {63, "Bad record number"},     {64, "Bad file name"},
    {68, "Device unavailable"}, {70, "Permission denied"},     {75, "Path/File access error"},
    {76, "Path not found"},
};

}  // namespace

std::string_view ErrorText(int16_t number) {
  for (const ErrorName& error : kErrorNames)
    if (error.Number == number) return error.Text;
  return "Undefined error";
}

std::string ErrorLogLine(int16_t number, int16_t line, const platform::Clock& clock) {
  return platform::ErrorLogLine("ERROR # " + platform::ListingNumber(number) + " in Line" +
                                    platform::ListingNumber(line),
                                clock);
}

// Sends nothing itself: the caller writes its text at the cursor position left here and then has
// to call SendHeldOutput, as ShowTrappedError does.
void ShowErrorBanner(DoorContext& d) {
  screen::ClearLocalScreen(d, d.Io.Console.Model.CursorVisible);
  platform::RingLocalBell(d.Io.Console);
  screen::BigBanner(d, "ERROR!", "#", 8, 20, kBannerAttribute);
  screen::ShowOnConsole(d, "\x1b[20;20H");
}

void LogError(DoorContext& d, int16_t number, int16_t line) {
  const int16_t refused = platform::AppendErrorLog(ErrorLogLine(number, line, d.Io.Clock));
  if (refused == 0 || d.Startup.ErrorLogTold) return;
  // Once a run: the lines of the failures themselves are on standard error already.
  d.Startup.ErrorLogTold = true;
  try {
    TellSysop(d, ErrorLogAdvice(FactsOfFailure(d, {refused, 0, platform::kErrorLogFile})));
  } catch (...) {
    // Telling is best effort; the program ends anyway.
  }
}

void ShowTrappedError(DoorContext& d, const platform::TrappedError& error) {
  ShowErrorBanner(d);
  // Light red and blinking (28 = 12 + 16), then bright white: local console only.
  screen::ShowOnConsole(d, "\x1b[0;1;5;31m" + std::string(ErrorText(error.Number)) +
                               "\x1b[0;1;37m  Aborting.......\r\n\x1b[0m");
  // The screen goes out before the pause so that it can be read; the log line follows the pause,
  // so its time is that of the pause's end.
  screen::SendHeldOutput(d);
  platform::Delay(d.Io.Clock, d.Io.Console, d.Io.Signals, 2, true);
  LogError(d, error.Number, error.Line);
}

}  // namespace door
