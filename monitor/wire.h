// The monitor's stream over its Unix-domain socket: frames of one type byte, a 4-byte
// big-endian length and the payload. The door sends the screen, the shell request,
// refusals and node facts; the monitor sends keys, its size and the end of its shell.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace monitor {

enum class FrameType : uint8_t {
  // monitor to door
  Attach = 'A',     // payload: "rows cols" of the monitor's terminal
  Query = 'Q',      // node facts only, no attach
  Keys = 'K',       // sysop key bytes as the terminal sent them
  Resize = 'Z',     // payload: "rows cols"
  ShellDone = 'D',  // the shell asked for by RunShell has ended
  // door to monitor
  Facts = 'F',     // "node\tcaller name\tminutes left"
  Screen = 'S',    // terminal bytes to write as they are
  RunShell = 'R',  // leave raw mode and run the sysop's shell; answer ShellDone
  Refused = 'X',   // a message for the sysop; the door closes the connection
  Ended = 'E',     // the door has ended
};

constexpr size_t kFrameHeader = 5;
// Longest payload accepted from a monitor; anything larger is a broken peer.
constexpr uint32_t kMonitorFrameMax = 4096;
// Longest payload the monitor accepts from the door (a full screen is well under it).
constexpr uint32_t kDoorFrameMax = 1 << 20;

std::string EncodeFrame(FrameType type, std::string_view payload);

struct FrameReader {
  std::string Buffer;
  uint32_t MaxPayload = kMonitorFrameMax;
  bool Broken = false;  // a length beyond MaxPayload: the stream cannot be trusted
};
struct Frame {
  FrameType Type{};
  std::string Payload;
};
void FeedFrames(FrameReader& reader, std::string_view bytes);
// The next complete frame, or nothing (also once Broken).
std::optional<Frame> TakeFrame(FrameReader& reader);

// "rows cols" both way: parsed with each clamped to 1-500; defaults 25 x 80.
struct TerminalSize {
  int Rows = 25, Cols = 80;
};
std::string SizeText(TerminalSize size);
TerminalSize ParseSize(std::string_view text);

}  // namespace monitor
