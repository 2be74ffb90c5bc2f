// The DOOR32.SYS reader on any bytes: no crash, flags only -1 or 0.
#include <cstdlib>
#include <string>

#include "dropfiles/door32_sys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dropfiles;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CallerRecord caller;
  CarriedValues carried;
  ParseDoor32Sys(TakeLines(bytes, kDoor32Lines, true), {platform::LocalTime{2026, 1, 1, 0, 0, 0}},
                 caller, carried);
  if (caller.AnsiMode != 0 && caller.AnsiMode != -1) abort();
  return 0;
}
