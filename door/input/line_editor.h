// The line editor of InputLine: a key in, the screen actions and the state of the reply
// out. It does no I/O and reads no clock; InputLine feeds it the keys and carries out
// what it asks for.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "context/door_context.h"

namespace door {

struct EditorArgs {
  int16_t MaxLength = 0;       // counting the stored lines; 0 or less: no limit
  int16_t ReturnWhenFull = 0;  // 1: the entry finishes at MaxLength; else the bell
  int16_t Echo = 0;            // 1: echoed; anything else: typed blind
  int16_t StartColumn = 1;     // where the reply begins on the screen, after the prompt
};

enum class KeySource { Caller, Local };

struct EditorKey {
  std::string_view Text;  // one character, or 0 and the scan code of a local extended key
  KeySource Source = KeySource::Caller;
  int16_t Code = 0;  // KeyCodeOf(Text)
};

struct EditorAction {
  enum class Kind {
    Show,        // Text in the echo colours, at Column (0: the cursor), NewLine after
    Bell,        // the caller's bell
    EraseBack,   // the cell before the cursor blanked on both screens, the cursor on it
    ReopenLine,  // the cursor one row up (not above row 1), at Column
  };
  Kind What = Kind::Show;
  std::string Text{};
  int16_t Column = 0;
  int16_t NewLine = 0;
  bool operator==(const EditorAction&) const = default;
};

struct EditorStep {
  std::vector<EditorAction> Actions{};  // in order
  bool Typed = false;     // a character 32-126 came, kept or refused: the caller is not idle
  bool Finished = false;  // ENTER, or full with ReturnWhenFull
};

struct LineEditor {
  EditorArgs Args;
  std::string Line{};                 // the line being typed
  std::vector<std::string> Stored{};  // earlier lines of a wrapped entry, each ending in its blank
  int64_t StoredLength = 0;
  size_t LastBlank = std::string::npos;  // in Line, for the word wrap
};

// One key, with the tracked cursor where it finds it (an echo lands there).
EditorStep FeedKey(LineEditor& e, const EditorKey& key, const screen::CursorState& at);
// The stored lines in order, followed by the line.
std::string Reply(const LineEditor& e);
// The line back from a chat or shell that held it meanwhile.
void GiveLineBack(LineEditor& e, std::string line);

}  // namespace door
