#include <string>
#include <string_view>

#include "link/input_filter.h"
#include "link/link.h"

namespace callerlink {

namespace {

constexpr unsigned char kIac = 255;
constexpr unsigned char kDont = 254;
constexpr unsigned char kWill = 251;
constexpr unsigned char kSb = 250;
constexpr unsigned char kSe = 240;
// A subnegotiation that never ends would swallow every key the caller types after it.
constexpr int32_t kMaxSubBytes = 1024;

}  // namespace

void TakeDataByte(Link& link, unsigned char byte, std::string& out) {
  if (link.LastWasCr && (byte == '\n' || byte == 0)) {
    link.LastWasCr = false;
    return;
  }
  link.LastWasCr = byte == '\r';
  out.push_back(static_cast<char>(byte));
}

std::string FilterPlain(Link& link, std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) TakeDataByte(link, static_cast<unsigned char>(c), out);
  return out;
}

std::string FilterTelnet(Link& link, std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    switch (link.TelnetAt) {
      case TelnetState::Data:
      case TelnetState::Cr:  // CR is tracked by LastWasCr, so IAC commands may sit between
        if (byte == kIac) {
          link.TelnetAt = TelnetState::Iac;
        } else {
          link.TelnetAt = TelnetState::Data;
          TakeDataByte(link, byte, out);
        }
        break;
      case TelnetState::Iac:
        if (byte == kIac) {
          link.TelnetAt = TelnetState::Data;
          TakeDataByte(link, byte, out);
        } else if (byte >= kWill && byte <= kDont) {
          link.TelnetAt = TelnetState::Option;
        } else if (byte == kSb) {
          link.TelnetAt = TelnetState::Sub;
          link.TelnetSubBytes = 0;
        } else {
          link.TelnetAt = TelnetState::Data;  // NOP, GA, AYT, a stray SE ...: removed
        }
        break;
      case TelnetState::Option:
        link.TelnetAt = TelnetState::Data;
        break;
      case TelnetState::Sub:
        if (byte == kIac) {
          link.TelnetAt = TelnetState::SubIac;
        } else if (++link.TelnetSubBytes > kMaxSubBytes) {
          link.TelnetAt = TelnetState::Data;
        }
        break;
      case TelnetState::SubIac:
        // IAC SE ends it; IAC IAC is a 255 inside it; anything else is skipped with it.
        link.TelnetAt = byte == kSe ? TelnetState::Data : TelnetState::Sub;
        break;
    }
  }
  return out;
}

std::string EscapeTelnet(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 16);
  for (char c : bytes) {
    out.push_back(c);
    if (static_cast<unsigned char>(c) == kIac) out.push_back(c);
  }
  return out;
}

}  // namespace callerlink
