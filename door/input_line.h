// InputLine: the one routine that reads the caller and the sysop, polling link and
// keyboard, running the time checks and the hot keys.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "door/door_context.h"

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

void InputLine(DoorContext& d, const InputArgs& args);  // the reply in d.Input.KeyBuffer
void KeyCode(DoorContext& d, std::string_view key);     // sets d.Input.LastKeyCode
// The hot-key table applied to LastKeyCode (a key of the local keyboard). Returns true
// when the key was Esc during a chat, which ends InputLine.
bool ApplyHotKey(DoorContext& d);

}  // namespace door
