// The sysop's hot keys: keys of the local keyboard only, never the caller's.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "door/input/input_line.h"
#include "door/leave_door.h"
#include "door/sysop.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/console/screen_model.h"
#include "screen/local_screen.h"
#include "screen/status_line.h"

namespace door {

namespace {

template <class T> T AddClamped(T value, int64_t delta) {
  const int64_t sum = static_cast<int64_t>(value) + delta;
  return static_cast<T>(
      std::clamp<int64_t>(sum, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// The caller's minutes counted again after a change of time or level, and the status
// face drawn with them.
void AccountAndDraw(DoorContext& d) {
  screen::UpdateTimeAccounting(d);
  screen::DrawStatusLine(d);
}

// F3, F4, F7: the toggle flipped, then the key help shown with its new mark.
void ToggleAndShowHelp(DoorContext& d, int16_t& toggle) {
  dropfiles::Toggle(toggle);
  d.Status.HelpBarShown = 0;
  screen::ToggleHelpBar(d);
}

// Alt-X / Alt-N: PCBOARD.SYS's sysop flag (offset 8: "X" DOS, "N" next, as the help bar
// names them), set, or cleared by the same key again. Only PCBoard's drop files carry it.
void FlipSysopFlag(DoorContext& d, const char* letter) {
  if (!dropfiles::IsPcboardType(d.Caller.DropFileType)) return;
  d.Caller.SysopFlag = d.Caller.SysopFlag == letter ? " " : letter;
  if (d.Caller.LocalDisplay == -1) AccountAndDraw(d);
}

}  // namespace

void SwitchLocalDisplay(DoorContext& d) {
  if (d.Caller.LocalDisplay == 0) {
    // Back on: the call's screen as the model has kept it, the status bar painted again
    // and the cursor where the caller's is, all drawn at once.
    d.Caller.LocalDisplay = -1;
    AccountAndDraw(d);
  } else {
    d.Caller.LocalDisplay = 0;
  }
  screen::ApplyLocalDisplay(d);
}

bool ApplyHotKey(DoorContext& d) {
  switch (d.Input.LastKeyCode) {
    case kKeyUp:  // the caller gains five minutes
      d.Caller.TimeAdjust = AddClamped(d.Caller.TimeAdjust, -5);
      AccountAndDraw(d);
      break;
    case kKeyDown:
      d.Caller.TimeAdjust = AddClamped(d.Caller.TimeAdjust, 5);
      AccountAndDraw(d);
      break;
    case kKeyLeft:
      d.Caller.SecurityLevel = AddClamped(d.Caller.SecurityLevel, -1);
      AccountAndDraw(d);
      break;
    case kKeyRight:
      d.Caller.SecurityLevel = AddClamped(d.Caller.SecurityLevel, 1);
      AccountAndDraw(d);
      break;
    case kKeyHome:
      screen::ToggleHelpBar(d);
      break;
    case kKeyF3:
      ToggleAndShowHelp(d, d.Caller.PrintToggle);
      break;
    case kKeyF4:
      ToggleAndShowHelp(d, d.Caller.PageToggle);
      break;
    case kKeyF7:
      ToggleAndShowHelp(d, d.Caller.AlarmToggle);
      break;
    case kKeyF5:
      SysopShell(d);
      break;
    case kKeyF8:
      LeaveDoor(d, "Y", CallEnd::SysopExit);
    case kKeyF9:
      SwitchLocalDisplay(d);
      break;
    case kKeyF10:
      if (d.Input.ChatActive != 1) SysopChat(d);
      break;
    case kKeyEsc:
      if (d.Input.ChatActive == 1) {
        d.Input.KeyBuffer = "\x1b";
        return true;
      }
      break;
    case kKeyAltX:
      FlipSysopFlag(d, "X");
      break;
    case kKeyAltN:
      FlipSysopFlag(d, "N");
      break;
    default:
      break;
  }
  return false;
}

void LeaveAtSysopsF8(DoorContext& d) {
  for (std::string key = platform::TakeKey(d.Io.Console.Keys); !key.empty();
       key = platform::TakeKey(d.Io.Console.Keys)) {
    KeyCode(d, key);
    const bool extended = key.size() == 2 && key[0] == '\0';
    if (!extended || d.Input.LastKeyCode == kKeyF5 || d.Input.LastKeyCode == kKeyF10) continue;
    ApplyHotKey(d);  // F8 does not return
  }
  LeaveDoor(d, "Y");
}

}  // namespace door
