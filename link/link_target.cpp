#include "link/link_target.h"

namespace callerlink {

bool HasConnection(const LinkTarget& link_target) { return link_target.Kind != LinkKind::None; }

bool CarriesStandardStreams(const LinkTarget& link_target) {
  return link_target.Kind == LinkKind::Stdio;
}

bool SpeaksTelnet(const LinkTarget& link_target) { return link_target.Kind == LinkKind::Telnet; }

bool IsSerialDevice(const LinkTarget& link_target) { return link_target.Kind == LinkKind::Serial; }

std::vector<int> DescriptorsOf(const LinkTarget& link_target) {
  switch (link_target.Kind) {
    case LinkKind::Stdio:
      return {0, 1};
    case LinkKind::Descriptor:
    case LinkKind::Telnet:
      if (link_target.Fd >= 0) return {link_target.Fd};
      return {};
    case LinkKind::Serial:
    case LinkKind::None:
      return {};
  }
  return {};
}

std::string DeviceOf(const LinkTarget& link_target) {
  return IsSerialDevice(link_target) ? link_target.DevicePath : std::string();
}

}  // namespace callerlink
