// The ANSI interpreter of the local screen on arbitrary bytes, split at a point
// the input chooses, with the model's bounds checked after every piece.
#include <cstdlib>
#include <string_view>

#include "platform/console/console.h"
#include "platform/console/screen_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  size_t split = size ? data[0] % (size + 1) : 0;
  platform::ScreenModel model;
  for (std::string_view piece : {bytes.substr(0, split), bytes.substr(split)}) {
    platform::FeedBytes(model, piece);
    if (model.Row < 1 || model.Row > 25 || model.Col < 1 || model.Col > 80) abort();
    if (model.Sequence.size() > 64 || model.Music.size() > 4096) abort();
  }
  for (int row = 1; row <= 25; ++row) platform::RenderCellsUtf8(model, row);
  platform::TakeMusic(model);
  return 0;
}
