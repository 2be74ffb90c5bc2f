// The song editor's screen and keyboard: the local console (its screen model, mirror and
// key decoder) when the editor runs on a terminal, otherwise plain standard input and
// output. A read ends (with nothing) at the end of the input, when the terminal hangs
// up, and at SIGHUP, SIGTERM or SIGINT.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/console/console.h"

namespace songs {

struct EditorIo {
  platform::Console* Console = nullptr;  // set while the editor owns a terminal
  platform::Clock* Clock = nullptr;
  int InFd = 0;
  int OutFd = 1;
  int SignalFd = -1;    // the signals that end the editor, readable when one came
  std::string Pending;  // plain input read ahead of the line end
};

constexpr size_t kMaxEditorLine = 4096;  // longer lines are cut: fields hold 79 bytes

void EditorWrite(EditorIo& io, std::string_view bytes);
void EditorLine(EditorIo& io, std::string_view text);  // text and CR LF
void EditorColour(EditorIo& io, int16_t colour);       // PC colour 0-15, on black
void EditorClear(EditorIo& io);
// One line as typed, echoed, without its line end; nothing at the end of input, at a
// hang-up or at a signal.
std::optional<std::string> EditorReadLine(EditorIo& io);

}  // namespace songs
