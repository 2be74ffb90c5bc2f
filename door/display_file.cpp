// DisplayFile: a text or ANSI file passed through unchanged to both screens, in pages
// of 21 lines, or in one piece when it positions the cursor itself.
#include <algorithm>
#include <string>
#include <vector>

#include "door/caller_wait.h"
#include "door/prompts.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "screen/cursor.h"
#include "screen/output.h"
#include "screen/print_coded.h"

namespace door {

namespace {

constexpr int16_t kPageLines = 21;
constexpr int16_t kLastRow = 23;

int16_t ClampRow(size_t row) { return static_cast<int16_t>(std::clamp<size_t>(row, 1, kLastRow)); }

}  // namespace

bool IsPositionedFile(const std::vector<std::string>& lines) {
  static constexpr std::string_view kMoves[] = {"\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D", "\x1b[S"};
  for (const std::string& line : lines) {
    const std::string upper = platform::UpperCase(line);
    for (std::string_view move : kMoves)
      if (upper.find(move) != std::string::npos) return true;
  }
  return false;
}

void DisplayFile(DoorContext& d, std::string& name, int16_t pause, int16_t start) {
  name = platform::Trim(name);
  const std::string path = platform::HostPath(name, d.Io.Env);
  if (name.empty() || !platform::FileExists(path)) {
    screen::NewLines(d, 1);
    screen::PrintCoded(d, std::string_view("File not found!"),
                       {.Foreground = 12, .Beep = 1, .NewLine = 1, .Center = 1});
    WatchedDelay(d, 2, false);
    return;
  }

  if (start == 1) {
    screen::ClearScreen(d, 0);
  } else {
    screen::PrintCoded(d, std::string_view(""), {.Foreground = 15, .Row = 1, .Column = 1});
  }

  const std::vector<std::string> lines = platform::SplitLines(platform::ReadWholeFile(path));

  if (IsPositionedFile(lines)) {
    std::string text;
    for (const std::string& line : lines) text += line;
    if (d.Caller.LocalDisplay == -1) screen::WriteLocal(d, text + "\r\n");
    if (d.Caller.LocalMode == 0) screen::SendRemote(d, text + std::string(1, '\0'));
    screen::SetCursor(d, {ClampRow(lines.size()), d.Cursor.CursorCol});
  } else {
    int16_t counter = 1;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (d.Caller.LocalDisplay == -1) screen::WriteLocal(d, lines[i] + "\r\n");
      if (d.Caller.LocalMode == 0) screen::SendRemote(d, lines[i] + std::string("\0\r\n", 3));
      screen::SetCursor(d, {ClampRow(static_cast<size_t>(d.Cursor.CursorRow) + 1), 1});
      if (++counter == kPageLines + 1) {
        PressEnterOrExit(d);
        if (platform::UpperCase(d.Input.KeyBuffer) == "E") break;
        counter = 1;
        screen::ClearScreen(d, 0);
        // ESC[2J homes the cursor on ANSI.SYS-style terminals only; the next page's
        // raw lines must start at the top on xterm-style ones too.
        screen::PrintCoded(d, std::string_view(""), {.Foreground = 15, .Row = 1, .Column = 1});
      }
    }
  }

  if (pause == 1) PressEnter(d);
}

}  // namespace door
