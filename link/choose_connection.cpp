#include "link/choose_connection.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace callerlink {

namespace {

bool SameEndpoint(const FdFacts& a, const FdFacts& b) {
  if (!a.Open || !b.Open) return false;
  if (a.Terminal && b.Terminal && a.RDevice != 0 && a.RDevice == b.RDevice) return true;
  return a.Inode != 0 && a.Device == b.Device && a.Inode == b.Inode;
}

// The sysop's terminal is never the caller's, whatever a drop file or setting says.
bool IsConsole(const ConnectionFacts& facts, int fd, const FdFacts& seen) {
  if (facts.ConsoleFd < 0) return false;
  if (fd == facts.ConsoleFd) return true;
  return SameEndpoint(seen, facts.Probe(facts.ConsoleFd));
}

bool Takeable(const ConnectionFacts& facts, int fd) {
  if (fd < 0) return false;
  const FdFacts seen = facts.Probe(fd);
  return seen.Open && !seen.Directory && !IsConsole(facts, fd, seen);
}

LinkTarget StandardStreams(const ConnectionFacts& facts) {
  for (int fd : {0, 1}) {
    if (facts.ConsoleFd < 0) break;
    if (IsConsole(facts, fd, facts.Probe(fd))) return {};
  }
  return MakeTarget(LinkKind::Stdio);
}

}  // namespace

FdFacts DescribeFd(int fd) {
  FdFacts facts;
  if (fd < 0 || fcntl(fd, F_GETFD) < 0) return facts;
  facts.Open = true;
  struct stat st {};
  if (fstat(fd, &st) == 0) {
    facts.Directory = S_ISDIR(st.st_mode);
    facts.Socket = S_ISSOCK(st.st_mode);
    facts.Device = st.st_dev;
    facts.Inode = st.st_ino;
    if (S_ISCHR(st.st_mode)) facts.RDevice = st.st_rdev;
  }
  facts.Terminal = isatty(fd) == 1;
  return facts;
}

ConnectionFacts FactsFromEnvironment(const platform::Environment& env, int16_t fossil_mode,
                                     int16_t com_port, int console_fd) {
  ConnectionFacts facts;
  facts.FossilMode = fossil_mode;
  facts.ComPort = com_port;
  facts.ConsoleFd = console_fd;
  facts.Probe = DescribeFd;
  if (auto it = env.Values.find("KARVEL_LINK"); it != env.Values.end() && !it->second.empty())
    facts.KarvelLink = it->second;
  if (auto it = env.Values.find("KARVEL_COM" + std::to_string(com_port));
      it != env.Values.end() && !it->second.empty())
    facts.ComDevice = it->second;
  return facts;
}

LinkTarget ChooseConnection(const ConnectionFacts& facts) {
  // The sysop's explicit choice first.
  if (facts.KarvelLink && !facts.KarvelLink->empty()) {
    LinkTarget link_target = ParseLinkValue(*facts.KarvelLink);
    if (link_target.Kind == LinkKind::Stdio) return StandardStreams(facts);
    if (link_target.Fd >= 0 && facts.ConsoleFd >= 0 &&
        IsConsole(facts, link_target.Fd, facts.Probe(link_target.Fd)))
      return {};
    return link_target;
  }
  // DOOR32.SYS lines 1 and 2, when they name a descriptor this process really holds.
  // Several packages write type 0, a handle of -1 or 0, or a socket the door does not
  // inherit, for a caller who is on the standard streams: those fall through.
  if (facts.Door32) {
    const Door32Connection& d32 = *facts.Door32;
    if (d32.Handle >= 0 && d32.Handle <= INT_MAX) {
      const int fd = static_cast<int>(d32.Handle);
      if (d32.CommType == kCommTelnet && Takeable(facts, fd) && facts.Probe(fd).Socket)
        return MakeTarget(LinkKind::Telnet, fd);
      if (d32.CommType == kCommSerial && Takeable(facts, fd) && facts.Probe(fd).Terminal)
        return MakeTarget(LinkKind::Descriptor, fd);
    }
  }
  if (facts.FossilMode == 1) return StandardStreams(facts);
  if (facts.Door32) return {};  // a DOOR32.SYS call with nothing handed over: local
  return MakeTarget(LinkKind::Serial, -1, SerialDevicePath(facts.ComPort, facts.ComDevice));
}

}  // namespace callerlink
