// The monitor's stream over its Unix-domain socket: frames of one type byte, a 4-byte
// big-endian length and the payload. The door sends the node's facts, its console as
// cells and a cursor, its waits for input, the shell request, refusals and its end; the
// monitor sends keys and the end of its shell. No frame carries bytes for a terminal: the
// monitor composes every byte it writes to its own terminal from the cells. The stream has
// no version: each side skips the frames of a type it does not know, so that a frame
// type added later reaches an older peer as nothing at all.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/mirror.h"

namespace monitor {

enum class FrameType : uint8_t {
  // monitor to door
  Attach = 'A',     // payload ignored
  Query = 'Q',      // node facts only, no attach
  Keys = 'K',       // sysop key bytes as the terminal sent them
  ShellDone = 'D',  // the shell asked for by RunShell has ended
  // door to monitor
  Facts = 'F',     // "node\tcaller name\tminutes left"
  Cells = 'C',     // runs of cells: row, first column, count, then character and attribute each
  Cursor = 'P',    // row, column, 1 shown or 0 hidden
  Display = 'L',   // 1 the local display is on, 0 it is off (the cells are then blank)
  Bell = 'B',      // the local bell rang
  Waiting = 'W',   // the door waits for input at a prompt (WaitState); any later screen
                   // frame means it is at work again
  RunShell = 'R',  // leave raw mode and run the sysop's shell; answer ShellDone
  Refused = 'X',   // a message for the sysop; the door closes the connection
  Ended = 'E',     // the door has ended; payload the message for the sysop
};

constexpr size_t kFrameHeader = 5;
// Longest payload accepted from a monitor; anything larger is a broken peer.
constexpr uint32_t kMonitorFrameMax = 4096;
// Longest payload the monitor accepts from the door: a whole screen of cells in runs of
// one cell is 10,000 bytes.
constexpr uint32_t kDoorFrameMax = 16 * 1024;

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

// The payloads of the screen frames. A decoder gives nothing for a payload that is not
// exactly what the encoder makes: a run beyond 80 x 25, an empty run, a cut-off run, a
// position or flag out of range.
std::string EncodeCells(const std::vector<platform::CellRun>& runs);
std::optional<std::vector<platform::CellRun>> DecodeCells(std::string_view payload);
struct CursorPlace {
  int Row = 1, Col = 1;
  bool Visible = true;
  bool operator==(const CursorPlace&) const = default;
};
std::string EncodeCursor(CursorPlace place);
std::optional<CursorPlace> DecodeCursor(std::string_view payload);
std::optional<bool> DecodeFlag(std::string_view payload);

// The input loop's sleep until a key comes: the console's cursor, the text of its row
// (code page 437, blanks at the end dropped; "" while the local display is off), and the
// door's counts since it started: bytes read from the caller, taken as the sysop's keys
// (terminal and monitor), sent to the caller and written to the sysop's terminal, and the
// input loop's sleeps, this one counted. A test tells by them a wait after the last key it
// sent from one before it, when all that the door said before the wait has reached it,
// and how often the door woke in between.
struct WaitState {
  int Row = 1, Col = 1;
  uint64_t CallerRead = 0, KeysRead = 0, CallerSent = 0, TerminalSent = 0, Sleeps = 0;
  std::string Line;
  bool operator==(const WaitState&) const = default;
};
// Row, column, the five counts as 8 bytes big-endian each, then the line.
std::string EncodeWaitState(const WaitState& state);
std::optional<WaitState> DecodeWaitState(std::string_view payload);

// The frames of one update of the console's remote copy ("" when it is empty).
std::string UpdateFrames(const platform::RemoteUpdate& update);

}  // namespace monitor
