/*
 * Builds the LinkTarget values that ChooseConnection hands on to OpenLink. A setting is trimmed
 * and lowered first, then matched by prefix, and its digits become the descriptor. Bad text is not
 * reported here: it travels on as descriptor -1 or an empty path, which OpenLink finds unusable.
 */
#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>
#include <utility>

#include "link/choose_connection.h"
#include "link/link.h"
#include "platform/numbers.h"

namespace callerlink {

namespace {

std::string Lowered(const std::string& value) {
  std::string out;
  size_t begin = value.find_first_not_of(" \t");
  size_t end = value.find_last_not_of(" \t");
  // For an all-blank value both positions are npos, and the loop would index outside the string.
  if (begin == std::string::npos) return out;
  for (size_t i = begin; i <= end; ++i)
    out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(value[i]))));
  return out;
}

// Decimal digits only, within int; -1 otherwise.
int DescriptorNumber(const std::string& digits) {
  // Ten digits are enough for the largest int; 9999999999 passes here but from_chars reports it
  // out of range.
  if (digits.empty() || digits.size() > 10) return -1;
  // from_chars alone would take "3x" as 3 and accept a minus sign.
  if (!std::all_of(digits.begin(), digits.end(), platform::IsDigit)) return -1;
  int n = -1;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  return error == std::errc() ? n : -1;
}

}  // namespace

LinkTarget MakeTarget(LinkKind kind, int fd, std::string device_path) {
  LinkTarget link_target;
  link_target.Kind = kind;
  link_target.Fd = fd;
  link_target.DevicePath = std::move(device_path);
  return link_target;
}

LinkTarget ParseLinkValue(const std::string& value) {
  const std::string v = Lowered(value);
  // ChooseConnection skips an empty setting, so from there only a blank one reaches the empty
  // case.
  if (v.empty() || v == "stdio") return MakeTarget(LinkKind::Stdio);
  if (v.starts_with("fd:")) return MakeTarget(LinkKind::Descriptor, DescriptorNumber(v.substr(3)));
  if (v.starts_with("telnet:")) return MakeTarget(LinkKind::Telnet, DescriptorNumber(v.substr(7)));
  return MakeTarget(LinkKind::Descriptor, -1);
}

std::string SerialDevicePath(int16_t port, const std::optional<std::string>& com_device) {
  // A configured device wins even when the port number is below 1.
  if (com_device && !com_device->empty()) return *com_device;
  if (port < 1) return {};  // names no device: it cannot be opened
  return "/dev/ttyS" + std::to_string(port - 1);
}

}  // namespace callerlink
