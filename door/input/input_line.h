// InputLine: the one routine that reads the caller and the sysop, polling link and
// keyboard, running the time checks and the hot keys.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "context/door_context.h"

namespace door {

struct InputArgs {
  int16_t MaxLength = 0;
  int32_t TimeLimit = 0;
  int16_t EchoForeground = 0;
  int16_t EchoBackground = 0;
  int16_t ReturnWhenFull = 0;
  std::string Prompt;
  int16_t PromptForeground = 0;
  int16_t PromptBackground = 0;
  int16_t PromptRow = 0;
  int16_t PromptColumn = 0;
  int16_t Echo = 0;
};

// LastKeyCode of the keys the door acts on: the character code of a plain key, 256 x the
// PC scan code of an extended key.
constexpr int16_t kKeyEsc = 27;
constexpr int16_t kKeyUp = 0x4800;
constexpr int16_t kKeyDown = 0x5000;
constexpr int16_t kKeyLeft = 0x4B00;
constexpr int16_t kKeyRight = 0x4D00;
constexpr int16_t kKeyHome = 0x4700;
constexpr int16_t kKeyAltX = 0x2D00;
constexpr int16_t kKeyAltN = 0x3100;
constexpr int16_t kKeyF3 = 0x3D00;
constexpr int16_t kKeyF4 = 0x3E00;
constexpr int16_t kKeyF5 = 0x3F00;
constexpr int16_t kKeyF7 = 0x4100;
constexpr int16_t kKeyF8 = 0x4200;
constexpr int16_t kKeyF9 = 0x4300;
constexpr int16_t kKeyF10 = 0x4400;

// The key text's code: first character + 256 x second (a missing one counts 0).
int16_t KeyCodeOf(std::string_view key);

void InputLine(DoorContext& d, const InputArgs& args);  // the reply in d.Input.KeyBuffer
void KeyCode(DoorContext& d, std::string_view key);     // sets d.Input.LastKeyCode
// The hot-key table applied to LastKeyCode (a key of the local keyboard). Returns true
// when the key was Esc during a chat, which ends InputLine.
bool ApplyHotKey(DoorContext& d);
// F8 that a wait other than the input loop found among the sysop's keys: the keys up to
// it are carried out in order as the input loop would, except typing and what takes the
// call over (chat, shell); then F8 leaves. Never returns.
[[noreturn]] void LeaveAtSysopsF8(DoorContext& d);
// F9: the local display switched off (local screen cleared, nothing of the call shown)
// or back on (status bar drawn again).
void SwitchLocalDisplay(DoorContext& d);

}  // namespace door
