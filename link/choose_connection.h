// Which descriptor is the caller's: KARVEL_LINK, the DOOR32.SYS comm type and handle,
// "/FD" (the standard streams) or the serial device of ComPort. The decision is pure;
// DescribeFd is the one probe that looks at a descriptor.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "link/link.h"
#include "platform/environment.h"

namespace callerlink {

// What fstat and friends say about one descriptor.
struct FdFacts {
  bool Open = false;  // fcntl(F_GETFD) succeeds
  bool Directory = false;
  bool Socket = false;
  bool Terminal = false;
  uint64_t Device = 0;   // st_dev
  uint64_t Inode = 0;    // st_ino
  uint64_t RDevice = 0;  // st_rdev of a character device
};

FdFacts DescribeFd(int fd);

// DOOR32.SYS line 1, the comm type.
constexpr int32_t kCommLocal = 0;  // a local call, or the caller on the standard streams
constexpr int32_t kCommSerial = 1;
constexpr int32_t kCommTelnet = 2;

// DOOR32.SYS lines 1 and 2: the comm type and the comm or socket handle.
struct Door32Connection {
  int32_t CommType = 0;
  int64_t Handle = -1;
};

struct ConnectionFacts {
  std::optional<std::string> KarvelLink;  // KARVEL_LINK when set
  std::optional<std::string> ComDevice;   // KARVEL_COM<ComPort> when set
  int16_t FossilMode = 0;
  int16_t ComPort = 0;
  std::optional<Door32Connection> Door32;  // when a DOOR32.SYS was read
  int ConsoleFd = -1;                      // the sysop terminal, -1 headless
  std::function<FdFacts(int)> Probe;       // DescribeFd, or a table in tests
};

// KARVEL_LINK and KARVEL_COM<ComPort> from env, DescribeFd as the probe.
ConnectionFacts FactsFromEnvironment(const platform::Environment& env, int16_t fossil_mode,
                                     int16_t com_port, int console_fd);

// Kind None means a local call: nothing usable was handed over.
LinkTarget ChooseConnection(const ConnectionFacts& facts);

LinkTarget MakeTarget(LinkKind kind, int fd = -1, std::string device_path = {});

// "stdio", "fd:N", "telnet:N" (letter case and surrounding blanks ignored). Anything else
// gives a Descriptor link_target without a descriptor, which OpenLink reports as unusable.
LinkTarget ParseLinkValue(const std::string& value);

// The device of port n: KARVEL_COM<n> when set, else /dev/ttyS<n-1>; "" for a port below 1.
std::string SerialDevicePath(int16_t port, const std::optional<std::string>& com_device);

}  // namespace callerlink
