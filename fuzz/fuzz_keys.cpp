// The sysop key decoder on arbitrary bytes, fed in pieces at advancing times: every
// key it gives is one character or an extended pair, and nothing piles up.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/console/keyboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::KeyDecoder decoder;
  int64_t now = 0;
  for (size_t at = 0; at < size;) {
    size_t piece = 1 + data[at] % 8;  // the first byte of a piece sets its length
    std::string bytes(reinterpret_cast<const char*>(data) + at + 1, std::min(piece, size - at - 1));
    at += 1 + bytes.size();
    now += data[at - 1] % 3 == 0 ? 60 : 1;
    platform::FeedKeyBytes(decoder, bytes, now);
    platform::ExpireKeys(decoder, now);
    if (decoder.Pending.size() > 64) abort();
  }
  platform::ExpireKeys(decoder, now + 1000);
  if (!decoder.Pending.empty()) abort();
  for (std::string key = platform::TakeKey(decoder); !key.empty();
       key = platform::TakeKey(decoder)) {
    if (key.size() > 2 || (key.size() == 2 && key[0] != '\0') ||
        (key.size() == 1 && key[0] == '\0'))
      abort();
  }
  return 0;
}
