// The sysop's two takeovers of a call: chat (F10) and the shell (F5), and the repaint
// that gives the caller the screen back.
#pragma once
#include "door/door_context.h"
#include "screen/helpers.h"

namespace door {

void SysopChat(DoorContext& d);
void SysopShell(DoorContext& d);
void RepaintScreen(DoorContext& d, const screen::ScreenCopy& copy);

}  // namespace door
