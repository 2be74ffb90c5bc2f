// The music macro language from any bytes: parsed twice (the state carries over) and
// rendered, which must stay bounded and never read out of range.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view notes(reinterpret_cast<const char*>(data), size);
  platform::MusicState state;
  for (int pass = 0; pass < 2; ++pass) {
    const auto tones = platform::ParseMusic(state, notes);
    if (tones.size() > 100000) __builtin_trap();
    if (pass == 0) platform::RenderTones(tones, 2000);  // a low rate keeps each run quick
  }
  return 0;
}
