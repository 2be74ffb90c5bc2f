// The two pause prompts: a coloured one on row 23 for ANSI callers, removed again after
// the answer, and a plain one in the flow of the text.
#include "door/prompts.h"

#include <string>

#include "door/input/input_line.h"
#include "screen/cursor.h"
#include "screen/helpers.h"
#include "screen/print_coded.h"

namespace door {

namespace {

constexpr int16_t kPromptRow = 23;

bool Ansi(const DoorContext& d) { return d.Caller.AnsiMode == -1; }

void ReadAnswer(DoorContext& d, int16_t max_length, int16_t echo_foreground,
                int16_t return_when_full) {
  d.Input.NoNewLineOnce = 1;
  InputLine(d, {.MaxLength = max_length,
                .TimeLimit = 0,
                .EchoForeground = echo_foreground,
                .EchoBackground = 0,
                .ReturnWhenFull = return_when_full,
                .Prompt = "",
                .PromptForeground = 11,
                .PromptBackground = 0,
                .PromptRow = 0,
                .PromptColumn = 0,
                .Echo = 0});
}

// The prompt's row cleared and the cursor back where the text stood: an empty write
// there puts the caller's cursor and the local one back with the tracked cursor, so
// that line ends after the prompt start there on both screens.
void RemovePrompt(DoorContext& d, const screen::CursorState& saved) {
  screen::ClearToEol(d, kPromptRow, 1, 0);
  screen::SetCursor(d, saved);
  screen::PrintCoded(d, std::string_view(), {.Foreground = 15, .Background = 0});
}

}  // namespace

void PressEnter(DoorContext& d) {
  if (d.Cursor.CursorRow == kPromptRow) screen::NewLines(d, 1);
  const screen::CursorState saved = d.Cursor;
  if (Ansi(d)) {
    screen::ClearToEol(d, kPromptRow, 1, 0);
    screen::PrintCoded(
        d, std::string_view(" Press (%}ENTER}) to Continue "),
        {.Foreground = 12, .Row = kPromptRow, .Column = 1, .Center = 1, .ColorCodes = 1});
  } else {
    if (d.Cursor.CursorRow < kPromptRow) screen::NewLines(d, 1);
    screen::PrintCoded(d, std::string(27, ' ') + " Press (ENTER) to Continue ",
                       screen::PrintArgs{.Foreground = 15});
  }
  ReadAnswer(d, 80, 0, 0);
  if (Ansi(d)) RemovePrompt(d, saved);
}

void PressEnterOrExit(DoorContext& d) {
  if (d.Cursor.CursorRow == kPromptRow) {
    screen::NewLines(d, 1);
  } else if (Ansi(d)) {
    screen::ClearToEol(d, kPromptRow, 1, 0);
  }
  const screen::CursorState saved = d.Cursor;
  if (Ansi(d)) {
    screen::PrintCoded(
        d, std::string_view(" Press (%}ENTER}) to Continue or (%}E}) to Exit "),
        {.Foreground = 12, .Row = kPromptRow, .Column = 1, .Center = 1, .ColorCodes = 1});
  } else {
    if (d.Cursor.CursorRow < kPromptRow) screen::NewLines(d, 1);
    screen::PrintCoded(d, std::string(20, ' ') + "Press (ENTER) to Continue or (E) to Exit",
                       screen::PrintArgs{.Foreground = 15, .NewLine = 1});
  }
  ReadAnswer(d, 1, 10, 1);
  if (Ansi(d)) RemovePrompt(d, saved);
}

}  // namespace door
