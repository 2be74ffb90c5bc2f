// The GTUSER.BBS reader on any bytes: it reads the line or traps error 5 at line 45.
#include <cstdlib>
#include <string>

#include "dropfiles/gtuser.h"
#include "platform/exits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dropfiles;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CallerRecord caller;
  CarriedValues carried;
  try {
    ParseGtUser(TakeLines(bytes, 1, true), {platform::LocalTime{2026, 12, 22, 0, 5, 0}}, caller,
                carried);
  } catch (const platform::TrappedError& e) {
    if (e.Number != 5 || e.Line != 45) abort();
  }
  return 0;
}
