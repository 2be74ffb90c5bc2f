#include "door/tell_sysop.h"

#include <unistd.h>

#include <string>

#include "platform/sysop_notice.h"

namespace door {

void TellSysop(DoorContext& d, std::string_view text) {
  if (d.Startup.ConsoleFd >= 0 && ::isatty(2) == 1) {
    d.Startup.SysopNotices.emplace_back(text);
    return;
  }
  platform::WriteSysopNotice(text);
}

void WriteHeldSysopNotices(DoorContext& d) {
  for (const std::string& text : d.Startup.SysopNotices) platform::WriteSysopNotice(text);
  d.Startup.SysopNotices.clear();
}

}  // namespace door
