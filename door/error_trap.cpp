// ErrorTrap's screen and the error log KARVEL.ERR.
#include "door/error_trap.h"

#include "platform/clock.h"
#include "platform/console.h"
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

}  // namespace

// The views point at string literals, so they stay valid for the whole run. Numbers in the gaps of
// the table, such as 8 or 12, get the default text. The sysop's advice quotes these words too, so
// a change here shows there as well as on the trap screen.
std::string_view ErrorText(int16_t number) {
  switch (number) {
    case 1:
      return "NEXT without FOR";
    case 2:
      return "Syntax Error";
    case 3:
      return "RETURN without GOSUB";
    case 4:
      return "Out of DATA";
    case 5:
      return "Illegal Function Call";
    case 6:
      return "Overflow";
    case 7:
      return "Out of Memory";
    case 9:
      return "Subscript out of range";
    case 10:
      return "Duplicate Definition";
    case 11:
      return "Division by Zero";
    case 13:
      return "Type Mismatch";
    case 14:
      return "Out of String Space";
    case 24:
      return "Device Timeout";
    case 26:
      return "FOR without NEXT";
    case 29:
      return "WHILE without WEND";
    case 30:
      return "WEND without WHILE";
    case 50:
      return "FIELD overflow";
    case 52:
      return "Bad File Number";
    case 53:
      return "File not found";
    case 54:
      return "Bad File Mode";
    case 55:
      return "File already OPEN";
    case 57:
      return "Device I/O Error";
    case 58:
      return "File Already Exists";
    case 61:
      return "Disk Full";
    case 62:
      return "Input Past End";
    case 63:
      return "Bad record number";
    case 64:
      return "Bad file name";
    case 68:
      return "Device unavailable";
    case 70:
      return "Permission denied";
    case 75:
      return "Path/File access error";
    case 76:
      return "Path not found";
    default:
      return "Undefined error";
  }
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
  platform::AppendErrorLog(ErrorLogLine(number, line, d.Io.Clock));  // the program ends anyway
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
