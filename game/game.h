// The game: identity, the choice between game and editor, the main flow.
#pragma once
#include <string>
#include <vector>

#include "door/door_context.h"

namespace game {

constexpr const char* kDoorTitle = "Zentrova's Melodarc! ";
constexpr const char* kDoorVersion = "2.0.0";
constexpr int16_t kKeyboardTimeout = 15000;

// "EDITOR" (any letter case, nothing else on the line) chooses the editor.
bool IsEditorCommand(const std::string& command_text);
void SetIdentity(DoorContext& d);
void RunGame(DoorContext& d);    // the whole game flow; ends in LeaveDoor
int RunEditor(DoorContext& d);   // the song editor on the local console

}  // namespace game
