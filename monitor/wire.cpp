#include "monitor/wire.h"

namespace monitor {

std::string EncodeFrame(FrameType type, std::string_view payload) {
  const auto length = static_cast<uint32_t>(payload.size());
  std::string out;
  out.reserve(kFrameHeader + payload.size());
  out.push_back(static_cast<char>(type));
  // High byte first: a length of 300 goes out as 00 00 01 2C.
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
  // Byte 0 is the type. The cast to uint8_t keeps a length byte of 0x80 or more from being
  // sign-extended over the higher bits.
  for (size_t i = 1; i < kFrameHeader; ++i)
    length = (length << 8) | static_cast<uint8_t>(reader.Buffer[i]);
  // Tested on the header alone, so an oversized frame is refused before its payload is collected.
  // A length equal to MaxPayload still passes.
  if (length > reader.MaxPayload) {
    reader.Broken = true;
    reader.Buffer.clear();
    return std::nullopt;
  }
  // Cannot wrap, as the header is known to be there. An unfinished frame stays buffered for the
  // next feed.
  if (reader.Buffer.size() - kFrameHeader < length) return std::nullopt;
  Frame frame{static_cast<FrameType>(reader.Buffer[0]), reader.Buffer.substr(kFrameHeader, length)};
  reader.Buffer.erase(0, kFrameHeader + length);
  return frame;
}

std::string EncodeCells(const std::vector<platform::CellRun>& runs) {
  std::string out;
  for (const platform::CellRun& run : runs) {
    // Each number gets one byte, so row, column and count must fit in 255. Two cells at row 3,
    // column 10 give 3, 10, 2 and four cell bytes.
    out.push_back(static_cast<char>(run.Row));
    out.push_back(static_cast<char>(run.First));
    out.push_back(static_cast<char>(run.Cells.size()));
    for (const platform::Cell& cell : run.Cells) {
      out.push_back(static_cast<char>(cell.Char));
      out.push_back(static_cast<char>(cell.Attr));
    }
  }
  return out;
}

std::optional<std::vector<platform::CellRun>> DecodeCells(std::string_view payload) {
  std::vector<platform::CellRun> runs;
  auto byte = [&](size_t at) { return static_cast<uint8_t>(payload[at]); };
  for (size_t at = 0; at < payload.size();) {
    if (payload.size() - at < 3) return std::nullopt;
    const int row = byte(at), first = byte(at + 1), count = byte(at + 2);
    at += 3;
    // The last column is first + count - 1: with 80 columns, a run from 79 may hold two cells but
    // not three.
    if (row < 1 || row > platform::kScreenRows || first < 1 || count < 1 ||
        first + count - 1 > platform::kScreenCols)
      return std::nullopt;
    if (payload.size() - at < static_cast<size_t>(2 * count)) return std::nullopt;
    platform::CellRun run{row, first, {}};
    for (int i = 0; i < count; ++i, at += 2) run.Cells.push_back({byte(at), byte(at + 1)});
    runs.push_back(std::move(run));
  }
  return runs;
}

std::string EncodeCursor(CursorPlace place) {
  return {static_cast<char>(place.Row), static_cast<char>(place.Col),
          static_cast<char>(place.Visible ? 1 : 0)};
}

std::optional<CursorPlace> DecodeCursor(std::string_view payload) {
  if (payload.size() != 3) return std::nullopt;
  const int row = static_cast<uint8_t>(payload[0]), col = static_cast<uint8_t>(payload[1]);
  const std::optional<bool> visible = DecodeFlag(payload.substr(2));
  if (row < 1 || row > platform::kScreenRows || col < 1 || col > platform::kScreenCols || !visible)
    return std::nullopt;
  return CursorPlace{row, col, *visible};
}

std::optional<bool> DecodeFlag(std::string_view payload) {
  if (payload.size() != 1 || static_cast<uint8_t>(payload[0]) > 1) return std::nullopt;
  return payload[0] == 1;
}

namespace {

constexpr size_t kWaitHeader = 2 + 5 * 8;

void AppendCount(std::string& out, uint64_t count) {
  for (int shift = 56; shift >= 0; shift -= 8)
    out.push_back(static_cast<char>((count >> shift) & 0xFF));
}

uint64_t CountAt(std::string_view payload, size_t at) {
  uint64_t count = 0;
  for (size_t i = at; i < at + 8; ++i) count = (count << 8) | static_cast<uint8_t>(payload[i]);
  return count;
}

}  // namespace

std::string EncodeWaitState(const WaitState& state) {
  std::string out{static_cast<char>(state.Row), static_cast<char>(state.Col)};
  for (uint64_t count :
       {state.CallerRead, state.KeysRead, state.CallerSent, state.TerminalSent, state.Sleeps})
    AppendCount(out, count);
  return out + state.Line;
}

std::optional<WaitState> DecodeWaitState(std::string_view payload) {
  if (payload.size() < kWaitHeader || payload.size() > kWaitHeader + platform::kScreenCols)
    return std::nullopt;
  WaitState state{.Row = static_cast<uint8_t>(payload[0]),
                  .Col = static_cast<uint8_t>(payload[1]),
                  .CallerRead = CountAt(payload, 2),
                  .KeysRead = CountAt(payload, 10),
                  .CallerSent = CountAt(payload, 18),
                  .TerminalSent = CountAt(payload, 26),
                  .Sleeps = CountAt(payload, 34),
                  .Line = std::string(payload.substr(kWaitHeader))};
  if (state.Row < 1 || state.Row > platform::kScreenRows || state.Col < 1 ||
      state.Col > platform::kScreenCols || (!state.Line.empty() && state.Line.back() == ' '))
    return std::nullopt;
  return state;
}

std::string UpdateFrames(const platform::RemoteUpdate& update) {
  std::string out;
  // Built by count, because a zero byte given as a literal would make an empty payload.
  if (update.DisplayChanged)
    out += EncodeFrame(FrameType::Display, std::string(1, update.DisplayOff ? '\0' : '\1'));
  if (!update.Runs.empty()) out += EncodeFrame(FrameType::Cells, EncodeCells(update.Runs));
  if (update.CursorChanged)
    out += EncodeFrame(FrameType::Cursor,
                       EncodeCursor({update.Row, update.Col, update.CursorVisible}));
  // Several bells in one update become a single frame.
  if (update.Bells > 0) out += EncodeFrame(FrameType::Bell, {});
  return out;
}

}  // namespace monitor
