// The caller's UTF-8 translation: any bytes, in two sends split anywhere, give the same
// output and end in the same stage as in one send; no byte grows past three.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "link/cp437_utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t cut = bytes.empty() ? 0 : data[0] % (bytes.size() + 1);
  callerlink::Utf8Output whole_at, split_at;
  std::string whole, split;
  callerlink::AppendUtf8(whole_at, bytes, whole);
  callerlink::AppendUtf8(split_at, bytes.substr(0, cut), split);
  callerlink::AppendUtf8(split_at, bytes.substr(cut), split);
  if (whole != split || whole_at.Stage != split_at.Stage) __builtin_trap();
  if (whole.size() < bytes.size() || whole.size() > 3 * bytes.size()) __builtin_trap();
  return 0;
}
