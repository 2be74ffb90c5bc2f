// Which connection to open, decided before OpenLink, and what the rest of the door asks
// of it: the kinds are told apart here only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace callerlink {

enum class LinkKind : uint8_t { None, Stdio, Descriptor, Telnet, Serial };

struct LinkTarget {
  LinkKind Kind = LinkKind::None;
  int Fd = -1;             // Descriptor and Telnet: the inherited descriptor
  std::string DevicePath;  // Serial: the device of the port
};

// Is there a connection to open? None is a call with nothing handed over.
bool HasConnection(const LinkTarget& link_target);
// Does the link carry the standard streams (reads fd 0, writes fd 1)?
bool CarriesStandardStreams(const LinkTarget& link_target);
// Does it speak telnet (IAC doubled on output, commands removed from input)?
bool SpeaksTelnet(const LinkTarget& link_target);
// Is it the serial device of ComPort, which the door opens itself?
bool IsSerialDevice(const LinkTarget& link_target);
// The inherited descriptors the link would read and write: 0 and 1, or the one handed
// over; none for a serial device (not open yet) or no connection.
std::vector<int> DescriptorsOf(const LinkTarget& link_target);
// The device the door would open: the serial device's path; empty for any other kind.
std::string DeviceOf(const LinkTarget& link_target);

}  // namespace callerlink
