// The one catch: a trapped failure shows the trap screen and writes KARVEL.ERR, a lost
// carrier runs CarrierLost, an orderly end just ends; the link and the terminal are
// released and 0 is returned.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "context/door_context.h"
#include "door/failure_advice.h"
#include "platform/environment.h"

namespace door {

// Builds the devices of a real run: environment, clock, signals, sysop console.
void OpenDevices(DoorContext& d);
// The sysop's line for a trapped failure asks the program's advice first.
int RunProgram(DoorContext& d, const std::function<void()>& body,
               const ProgramAdvice* advice = nullptr);

// Which terminal is the sysop's: KARVEL_CONSOLE when set ("stdio" or a device path);
// otherwise in a local call the process's own terminal; otherwise none.
enum class ConsoleSource : uint8_t { Headless, OwnTerminal, Stdio, Device };
struct ConsoleChoice {
  ConsoleSource Source = ConsoleSource::Headless;
  std::string DevicePath;
};
ConsoleChoice ChooseConsole(int16_t local_call, const platform::Environment& env);

}  // namespace door
