// melodarc.callers from any bytes: a field set on any caller reads back, and a line read
// writes back as it was read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "scores/callers_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string changed = scores::WithCallerField(bytes, "Jane Caller", "heard", "no");
  if (scores::CallerField(changed, "JANE CALLER", "heard") != "no") __builtin_trap();
  const size_t end = bytes.find('\n');
  const std::string_view first = bytes.substr(0, end);
  if (const auto line = scores::ReadCallerLine(first))
    if (scores::CallerLineText(*line) != first) __builtin_trap();
  return 0;
}
