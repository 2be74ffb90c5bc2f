// PCBOARD.SYS and the users-file record on any bytes, of any length: the fields read
// and written stay inside the record, which keeps its length.
#include <cstdlib>
#include <string>

#include "dropfiles/pcboard_sys.h"
#include "dropfiles/users_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dropfiles;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (int16_t type : {kPcboardSysType, kUsersSysType}) {
    CallerRecord caller;
    CarriedValues carried;
    caller.DropFileType = type;
    carried.PcboardSys = bytes.substr(0, kPcboardSysRecord);
    carried.UsersRecord = bytes.size() > 128 ? bytes.substr(128) : bytes;
    ParsePcboardSys(carried.PcboardSys, caller);
    ParseUsersRecord(carried.UsersRecord, caller);
    caller.SecurityLevel += static_cast<int32_t>(size) * 1000;
    if (FormatPcboardSys(caller, carried).size() != carried.PcboardSys.size()) abort();
    if (FormatUsersRecord(caller, carried).size() != carried.UsersRecord.size()) abort();
  }
  return 0;
}
