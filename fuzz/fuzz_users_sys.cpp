// USERS.SYS on any bytes: read with the layout its version chooses (or a short
// record), written back with the same length; the day number of any expiration field.
#include <cstdlib>
#include <string>

#include "dropfiles/pcb_day_number.h"
#include "dropfiles/users_sys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dropfiles;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CallerRecord caller;
  CarriedValues carried;
  carried.UsersRecord = bytes.substr(0, 200);
  ParseUsersSys(bytes.substr(0, kUsersSysLayoutB), caller, carried);
  caller.TimeAdjust = -32768;
  const std::string out =
      FormatUsersSys(caller, carried, platform::LocalTime{2026, 1, 1, 23, 59, 0});
  if (out.size() != carried.UsersSys.size()) abort();
  (void)PcbDayNumberOfField(bytes.substr(0, 6));
  return 0;
}
