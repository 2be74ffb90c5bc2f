// The sysop's two takeovers of a call: chat (F10) and the shell (F5), and the repaint
// that gives the caller the screen back.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "context/door_context.h"
#include "screen/helpers.h"

namespace door {

// One write of the repaint: a run of cells of one colour within a row.
struct RepaintRun {
  std::string Text;
  int16_t Foreground = 0;
  int16_t Background = 0;
  int16_t Blink = 0;
  int16_t NewLine = 0;  // the last run of rows 1-22
  bool operator==(const RepaintRun&) const = default;
};
// Rows 1-23 of a screen copy as runs of one colour, in order.
std::vector<RepaintRun> RepaintRuns(const screen::ScreenCopy& copy);

// What a chat or shell saves before it takes the call over, and gives back after.
struct SavedCall {
  screen::ScreenCopy Screen{};
  screen::CursorState Cursor;
  std::string KeyBuffer;
};
SavedCall SaveCall(DoorContext& d);
// PressEnter, the repaint, the cursor on both screens and the half-typed line back.
void ReturnToCall(DoorContext& d, const SavedCall& saved);

void SysopChat(DoorContext& d);
void SysopShell(DoorContext& d);
void RepaintScreen(DoorContext& d, const screen::ScreenCopy& copy);
// Rows first_row to 23 of the local screen drawn again on both screens where they
// stand, and the cursor back where it was on both.
void RepaintRows(DoorContext& d, int16_t first_row);

}  // namespace door
