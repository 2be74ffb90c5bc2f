// ErrorTrap and KARVEL.ERR: every unexpected failure ends here with its error number
// and the ErrorLine of its stretch.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "context/door_context.h"
#include "platform/exits.h"

namespace door {

std::string_view ErrorText(int16_t number);  // "Undefined error" outside the table
// "Karvelin: ERROR #  53  in Line 30  ON 12-21-1995 AT 10:11:12" + CR LF
std::string ErrorLogLine(int16_t number, int16_t line, const platform::Clock& clock);
// The trap screen on the local console, the pause, the log line.
void ShowTrappedError(DoorContext& d, const platform::TrappedError& error);
// The local screen cleared, the bell, the giant "ERROR!" at row 8, column 20, and the
// cursor at row 20, column 20: the start of the trap screen and of the start-up's
// "No Configuration file" screen.
void ShowErrorBanner(DoorContext& d);
// Appends ErrorLogLine to KARVEL.ERR in the current directory. When it cannot be
// written the run goes on, and the sysop is told so once a run (TellSysop).
void LogError(DoorContext& d, int16_t number, int16_t line);

}  // namespace door
