#include "monitor/wire.h"

#include <algorithm>
#include <charconv>

namespace monitor {

std::string EncodeFrame(FrameType type, std::string_view payload) {
  const auto length = static_cast<uint32_t>(payload.size());
  std::string out;
  out.reserve(kFrameHeader + payload.size());
  out.push_back(static_cast<char>(type));
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<char>((length >> shift) & 0xFF));
  out.append(payload);
  return out;
}

void FeedFrames(FrameReader& reader, std::string_view bytes) {
  if (!reader.Broken) reader.Buffer.append(bytes);
}

std::optional<Frame> TakeFrame(FrameReader& reader) {
  if (reader.Broken || reader.Buffer.size() < kFrameHeader) return std::nullopt;
  uint32_t length = 0;
  for (size_t i = 1; i < kFrameHeader; ++i)
    length = (length << 8) | static_cast<uint8_t>(reader.Buffer[i]);
  if (length > reader.MaxPayload) {
    reader.Broken = true;
    reader.Buffer.clear();
    return std::nullopt;
  }
  if (reader.Buffer.size() - kFrameHeader < length) return std::nullopt;
  Frame frame{static_cast<FrameType>(reader.Buffer[0]), reader.Buffer.substr(kFrameHeader, length)};
  reader.Buffer.erase(0, kFrameHeader + length);
  return frame;
}

std::string SizeText(TerminalSize size) {
  return std::to_string(size.Rows) + " " + std::to_string(size.Cols);
}

TerminalSize ParseSize(std::string_view text) {
  TerminalSize size;
  int values[2] = {size.Rows, size.Cols};
  const char* at = text.data();
  const char* end = text.data() + text.size();
  for (int& value : values) {
    while (at < end && *at == ' ') ++at;
    int parsed = 0;
    const auto result = std::from_chars(at, end, parsed);
    if (result.ec != std::errc{} || parsed < 1) break;
    value = std::min(parsed, 500);
    at = result.ptr;
  }
  return {values[0], values[1]};
}

}  // namespace monitor
