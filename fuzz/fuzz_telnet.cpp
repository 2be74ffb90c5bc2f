// The telnet input filter from any bytes, fed in two reads cut where the first byte
// says: never more out than in, and escaping never shrinks what came out.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "link/link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t cut = data[0] % (bytes.size() + 1);
  callerlink::Link link;
  link.Telnet = true;
  std::string out = callerlink::FilterTelnet(link, bytes.substr(0, cut));
  out += callerlink::FilterTelnet(link, bytes.substr(cut));
  if (out.size() > bytes.size()) __builtin_trap();
  if (callerlink::EscapeTelnet(out).size() < out.size()) __builtin_trap();
  return 0;
}
