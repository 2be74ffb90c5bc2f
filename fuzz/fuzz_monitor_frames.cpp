// The monitor's socket stream as the door and the monitor read it: frames in pieces,
// the node facts, the screen frames and the waits inside them, and what the monitor then
// draws, its row under the screen too. Whatever a door sends, the drawing holds no control
// byte but the CSI sequences the monitor composes itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "monitor/client.h"
#include "monitor/monitor.h"
#include "monitor/wire.h"
#include "platform/console/mirror.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  monitor::FrameReader reader{{}, monitor::kDoorFrameMax, false};
  monitor::NodeScreen screen;
  platform::Mirror shown;
  shown.Rows = 26;
  std::string state_shown;
  for (size_t at = 0; at < bytes.size(); at += 7) {
    monitor::FeedFrames(reader, bytes.substr(at, 7));
    while (auto frame = monitor::TakeFrame(reader)) {
      monitor::ParseFacts(frame->Payload);
      if (!monitor::ApplyScreenFrame(screen, *frame)) continue;
      std::string drawn = platform::UpdateMirror(shown, monitor::ComposeView(screen, 1));
      drawn += monitor::StateRowUpdate(screen, shown, state_shown, false) +
               monitor::ShownText(frame->Payload);
      for (size_t i = 0; i < drawn.size(); ++i) {
        const auto b = static_cast<uint8_t>(drawn[i]);
        if (b == 0x1b ? i + 1 >= drawn.size() || drawn[i + 1] != '[' : b < 0x20 || b == 0x7f)
          abort();
      }
    }
    // Whatever stays is less than one whole frame: nothing piles up.
    if (reader.Buffer.size() >= monitor::kFrameHeader + reader.MaxPayload) abort();
  }
  return 0;
}
