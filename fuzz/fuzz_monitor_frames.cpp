// The monitor's socket stream as the door and the monitor read it: frames in pieces,
// then the node facts and terminal sizes inside them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "monitor/monitor.h"
#include "monitor/wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  monitor::FrameReader reader;
  for (size_t at = 0; at < bytes.size(); at += 7) {
    monitor::FeedFrames(reader, bytes.substr(at, 7));
    while (auto frame = monitor::TakeFrame(reader)) {
      monitor::ParseFacts(frame->Payload);
      monitor::ParseSize(frame->Payload);
    }
    // Whatever stays is less than one whole frame: nothing piles up.
    if (reader.Buffer.size() >= monitor::kFrameHeader + reader.MaxPayload) abort();
  }
  return 0;
}
