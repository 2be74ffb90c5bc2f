// melodarc EDITOR: the song editor on the local console.
#pragma once
#include <string>

#include "context/door_context.h"

namespace songs {

// "EDITOR" (any letter case, nothing else on the line) chooses the editor.
bool IsEditorCommand(const std::string& command_text);
int RunEditor(DoorContext& d);

}  // namespace songs
