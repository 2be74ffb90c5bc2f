// DisplayFile: a text or ANSI file passed through unchanged to both screens, in pages
// of 21 lines, or in one piece when it positions the cursor itself; the pager decides
// which, and when the page prompt comes.
#include <algorithm>
#include <string>

#include "door/caller_wait.h"
#include "door/display_pager.h"
#include "door/prompts.h"
#include "platform/files/files.h"
#include "platform/numbers.h"
#include "screen/cursor.h"
#include "screen/local_screen.h"
#include "screen/output.h"
#include "screen/print_coded.h"

namespace door {

namespace {

constexpr int16_t kLastRow = 23;

int16_t ClampRow(size_t row) { return static_cast<int16_t>(std::clamp<size_t>(row, 1, kLastRow)); }

// The pager's bytes, unchanged, to both screens.
void Show(DoorContext& d, const PagerStep& step) {
  screen::WriteLocal(d, step.Local);
  if (d.Caller.LocalMode == 0) screen::SendRemote(d, step.Remote);
}

}  // namespace

void DisplayFile(DoorContext& d, std::string& name, int16_t pause, int16_t start) {
  name = platform::Trim(name);
  const std::string path = platform::HostPath(d.Io.Paths, name, d.Io.Env);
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
  // The caller's terminal shows the file in its own colours until the file sets some.
  screen::ResetLocalColours(d);

  DisplayPager pager = StartPager(platform::SplitLines(platform::ReadWholeFile(path)));
  for (PagerStep step = NextPagerStep(pager); step.What != PagerStep::Kind::End;
       step = NextPagerStep(pager)) {
    switch (step.What) {
      case PagerStep::Kind::Line:
        Show(d, step);
        screen::SetCursor(d, {ClampRow(static_cast<size_t>(d.Cursor.CursorRow) + 1), 1});
        break;
      case PagerStep::Kind::Whole:
        Show(d, step);
        screen::SetCursor(d, {ClampRow(step.Lines), d.Cursor.CursorCol});
        break;
      case PagerStep::Kind::Prompt:
        PressEnterOrExit(d);
        AnswerPagePrompt(pager, d.Input.KeyBuffer);
        break;
      case PagerStep::Kind::NewPage:
        screen::ClearScreen(d, 0);
        // ESC[2J homes the cursor on ANSI.SYS-style terminals only; the next page's
        // raw lines must start at the top on xterm-style ones too.
        screen::PrintCoded(d, std::string_view(""), {.Foreground = 15, .Row = 1, .Column = 1});
        screen::ResetLocalColours(d);
        break;
      case PagerStep::Kind::End:
        break;
    }
  }

  if (pause == 1) PressEnter(d);
}

}  // namespace door
