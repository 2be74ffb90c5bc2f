#include "door/tell_sysop.h"

#include <unistd.h>

#include <string>

#include "link/choose_connection.h"
#include "platform/sysop_notice.h"

namespace door {

namespace {

bool SameEndpoint(const callerlink::FdFacts& a, const callerlink::FdFacts& b) {
  if (!a.Open || !b.Open) return false;
  if (a.RDevice != 0 && a.RDevice == b.RDevice) return true;
  return a.Device == b.Device && a.Inode == b.Inode;
}

// A BBS that hands a door one connection for all three streams: a line on standard error
// would land on the caller's screen.
bool StandardErrorIsTheCallers(const DoorContext& d) {
  const callerlink::FdFacts err = callerlink::DescribeFd(STDERR_FILENO);
  for (int fd : {d.Io.Link.InFd, d.Io.Link.OutFd})
    if (fd >= 0 && SameEndpoint(err, callerlink::DescribeFd(fd))) return true;
  return false;
}

}  // namespace

void TellSysop(DoorContext& d, std::string_view text) {
  if (StandardErrorIsTheCallers(d)) return;  // KARVEL.ERR has the trap line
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
