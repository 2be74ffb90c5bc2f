// The line editor: echo, backspace, the word wrap at column 80, MaxLength and the
// reply's own limit, decided key by key without touching a screen.
#include "door/input/line_editor.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

namespace door {

namespace {

constexpr size_t kStoredLines = 20;  // earlier lines of one word-wrapped entry
// The longest reply a caller can type, stored lines included: 32,767 characters (the
// longest string the PC version could hold). A caller flooding the line without ENTER
// hears the bell instead of filling the memory.
constexpr int64_t kLongestReply = 32767;
constexpr int kLastColumn = 80;
constexpr int16_t kBackspace = 8;
// What most terminals' Backspace key sends; a DEL has no use in a reply.
constexpr int16_t kDelete = 127;
constexpr int16_t kEnter = 13;

using Kind = EditorAction::Kind;

bool Echoing(const LineEditor& e) { return e.Args.Echo == 1; }

EditorAction Show(std::string text, int16_t column = 0, int16_t new_line = 0) {
  return {.What = Kind::Show, .Text = std::move(text), .Column = column, .NewLine = new_line};
}

// Where one echoed character leaves the tracked cursor: a column on, never past 80.
int16_t ColumnAfterEcho(int16_t col) {
  return static_cast<int16_t>(std::min(std::clamp<int>(col, 1, kLastColumn) + 1, kLastColumn));
}

// The cells of the line's row that the reply fills from where it begins.
int64_t CellsOfTheRow(const LineEditor& e) {
  const int64_t start = e.Stored.empty() ? e.Args.StartColumn : 1;
  return kLastColumn + 1 - std::clamp<int64_t>(start, 1, kLastColumn);
}

void Backspace(LineEditor& e, const screen::CursorState& at, EditorStep& step) {
  std::string& line = e.Line;
  // A line that reaches column 80 wrote its last character there, and a line without a
  // blank runs on by writing column 80 again: column 80 is taken back first, showing the
  // character typed before it while the line still reaches it, a blank when not.
  if (Echoing(e) && at.CursorCol >= kLastColumn &&
      static_cast<int64_t>(line.size()) >= CellsOfTheRow(e)) {
    line.pop_back();
    if (e.LastBlank != std::string::npos && e.LastBlank >= line.size())
      e.LastBlank = line.rfind(' ');
    const bool reaches = static_cast<int64_t>(line.size()) >= CellsOfTheRow(e);
    step.Actions.push_back(Show(std::string(1, reaches ? line.back() : ' '), kLastColumn));
    return;
  }
  if (!line.empty()) {
    // A blind entry showed nothing, so nothing on the screen is taken back.
    if (Echoing(e)) step.Actions.push_back({.What = Kind::EraseBack});
    line.pop_back();
    if (e.LastBlank != std::string::npos && e.LastBlank >= line.size())
      e.LastBlank = line.rfind(' ');
    if (!line.empty()) return;
  }
  if (e.Stored.empty()) return;
  // The line is empty: the earlier wrapped line comes back for editing, the cursor at
  // its end on the row above.
  line = std::move(e.Stored.back());
  e.Stored.pop_back();
  e.StoredLength -= static_cast<int64_t>(line.size());
  e.LastBlank = line.rfind(' ');
  const int64_t start = e.Stored.empty() ? e.Args.StartColumn : 1;
  const auto col = static_cast<int16_t>(
      std::clamp<int64_t>(static_cast<int64_t>(line.size()) + start, 1, kLastColumn));
  step.Actions.push_back({.What = Kind::ReopenLine, .Column = col});
}

// The unfinished word moves to the next line; the line up to its blank is stored.
void WordWrap(LineEditor& e, int16_t col, EditorStep& step) {
  const size_t kept = e.LastBlank + 1;  // the stored line ends in the blank
  std::string tail = e.Line.substr(kept);
  e.Stored.push_back(e.Line.substr(0, kept));
  e.StoredLength += static_cast<int64_t>(kept);
  const auto word_col =
      static_cast<int16_t>(std::max<int64_t>(1, col - static_cast<int64_t>(tail.size())));
  // Blanks over the word and a line end, then the word at the start of the new line.
  step.Actions.push_back(Show(std::string(tail.size(), ' '), word_col, 1));
  if (!tail.empty()) step.Actions.push_back(Show(tail));
  e.Line = std::move(tail);
  e.LastBlank = std::string::npos;
}

void Accept(LineEditor& e, char ch, const screen::CursorState& at, EditorStep& step) {
  step.Typed = true;
  std::string& line = e.Line;
  const int64_t length = static_cast<int64_t>(line.size()) + e.StoredLength;
  const int64_t max_length = e.Args.MaxLength;
  const bool full = max_length > 0 && e.Args.ReturnWhenFull != 1 && length >= max_length;
  if (full || length >= kLongestReply) {
    step.Actions.push_back({.What = Kind::Bell});  // the character is dropped
    return;
  }
  if (Echoing(e)) step.Actions.push_back(Show(std::string(1, ch)));
  line.push_back(ch);
  if (ch == ' ') e.LastBlank = line.size() - 1;
  const int16_t col = ColumnAfterEcho(at.CursorCol);
  // A 21st wrapped line is not stored: the line runs on.
  if (Echoing(e) && col >= kLastColumn && e.LastBlank != std::string::npos &&
      e.Stored.size() < kStoredLines)
    WordWrap(e, col, step);
  if (max_length > 0 && e.Args.ReturnWhenFull == 1 &&
      static_cast<int64_t>(line.size()) + e.StoredLength >= max_length)
    step.Finished = true;
}

}  // namespace

EditorStep FeedKey(LineEditor& e, const EditorKey& key, const screen::CursorState& at) {
  EditorStep step;
  // A local extended key (0 and the scan code) is a hot key, never text.
  if (key.Source == KeySource::Local && key.Text.size() != 1) return step;
  if (key.Code == kBackspace || key.Code == kDelete) {
    Backspace(e, at, step);
  } else if (key.Code == kEnter) {
    step.Finished = true;
  } else if (key.Code >= 32 && key.Code < kDelete) {
    Accept(e, static_cast<char>(key.Code), at, step);
  }
  // Other control characters and 128-255 are ignored.
  return step;
}

std::string Reply(const LineEditor& e) {
  std::string whole;
  whole.reserve(static_cast<size_t>(e.StoredLength) + e.Line.size());
  for (const std::string& stored : e.Stored) whole += stored;
  return whole + e.Line;
}

void GiveLineBack(LineEditor& e, std::string line) {
  e.Line = std::move(line);
  e.LastBlank = e.Line.rfind(' ');
}

}  // namespace door
