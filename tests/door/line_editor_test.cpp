// The line editor on its own: keys in, the actions written out as a script, the reply.
#include "door/input/line_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "door/input/input_line.h"
#include "screen/print_coded.h"

namespace door {
namespace {

using Kind = EditorAction::Kind;

constexpr EditorArgs kEchoed{.Echo = 1};

// The actions as text: what is shown, "<at c>" before a text placed at column c, "<nl>"
// for its line end, "<bell>", "<bs>" for a cell taken back, "<up c>" for the cursor
// going to column c of the row above.
std::string Script(const std::vector<EditorAction>& actions) {
  std::string script;
  for (const EditorAction& a : actions) {
    switch (a.What) {
      case Kind::Show:
        if (a.Column != 0) script += "<at " + std::to_string(a.Column) + ">";
        script += a.Text;
        if (a.NewLine != 0) script += "<nl>";
        break;
      case Kind::Bell:
        script += "<bell>";
        break;
      case Kind::EraseBack:
        script += "<bs>";
        break;
      case Kind::ReopenLine:
        script += "<up " + std::to_string(a.Column) + ">";
        break;
    }
  }
  return script;
}

// The tracked cursor following the actions as PrintCoded moves it (the local display
// off, so that a backspace steps back on the tracked cursor alone).
void Follow(screen::CursorState& at, const EditorAction& a) {
  switch (a.What) {
    case Kind::Show: {
      const screen::Rendered out = screen::PlaceCoded(a.Text, {.Column = a.Column}, at, 0, 0);
      at = {out.Row, out.EndCol};
      if (a.NewLine != 0) at = {static_cast<int16_t>(std::min(at.CursorRow + 1, 23)), 1};
      break;
    }
    case Kind::Bell:
      break;
    case Kind::EraseBack:
      if (at.CursorCol > 1)
        --at.CursorCol;
      else if (at.CursorRow > 1)
        at = {static_cast<int16_t>(at.CursorRow - 1), 80};
      break;
    case Kind::ReopenLine:
      at = {static_cast<int16_t>(std::max(1, at.CursorRow - 1)), a.Column};
      break;
  }
}

struct Typed {
  std::string script;
  std::string rest;  // the keys after the one that finished the entry
  bool finished = false;
  int not_idle = 0;  // keys that counted as typing
};

// The caller's characters one by one, until one finishes the entry.
Typed Type(LineEditor& e, std::string_view keys, screen::CursorState at = {1, 1}) {
  Typed out;
  for (size_t i = 0; i < keys.size(); ++i) {
    const std::string_view text = keys.substr(i, 1);
    const EditorStep step =
        FeedKey(e, {.Text = text, .Source = KeySource::Caller, .Code = KeyCodeOf(text)}, at);
    out.script += Script(step.Actions);
    for (const EditorAction& a : step.Actions) Follow(at, a);
    out.not_idle += step.Typed ? 1 : 0;
    if (step.Finished) {
      out.finished = true;
      out.rest = keys.substr(i + 1);
      break;
    }
  }
  return out;
}

std::string Blanks(size_t n) { return std::string(n, ' '); }

TEST(LineEditor, KeysToActionsAndReply) {
  struct Case {
    std::string_view name;
    EditorArgs args;
    std::string keys, script, reply, rest;
    bool finished;
  };
  const std::string x70(70, 'x');
  const Case kCases[] = {
      {"echoed, ENTER finishes", kEchoed, "abc\rdef", "abc", "abc", "def", true},
      {"no ENTER, not finished", kEchoed, "ab", "ab", "ab", "", false},
      {"MaxLength refuses the fourth with the bell",
       {.MaxLength = 3, .Echo = 1},
       "abcd\r",
       "abc<bell>",
       "abc",
       "",
       true},
      {"ReturnWhenFull finishes at the third",
       {.MaxLength = 3, .ReturnWhenFull = 1, .Echo = 1},
       "abcd\r",
       "abc",
       "abc",
       "d\r",
       true},
      {"200, controls, Esc and 128-255 are not taken", kEchoed,
       "\xc8\x01\x1b\x09\x80\xff"
       "a\r",
       "a", "a", "", true},
      {"backspace takes the cell back", kEchoed, "ab\bc\r", "ab<bs>c", "ac", "", true},
      // Most terminals send DEL for their Backspace key.
      {"DEL is a backspace too", kEchoed,
       "1O\x7f"
       "0\r",
       "1O<bs>0", "10", "", true},
      {"DEL on nothing does nothing", kEchoed, "\x7f\r", "", "", "", true},
      {"backspace on nothing does nothing", kEchoed, "\b\b\r", "", "", "", true},
      {"blind: nothing shown, nothing taken back", {.Echo = 0}, "ab\b\bc\r", "", "c", "", true},
      {"Echo other than 1 is blind too", {.Echo = -1}, "abc\r", "", "abc", "", true},
      {"the word reaching column 80 moves to the next line", kEchoed, x70 + " abcdefghij\r",
       x70 + " abcdefgh<at 72>" + Blanks(8) + "<nl>abcdefghij", x70 + " abcdefghij", "", true},
      {"without a blank nothing wraps", kEchoed, std::string(85, 'x') + "\r", std::string(85, 'x'),
       std::string(85, 'x'), "", true},
      {"a blank at column 79 wraps with nothing to move", kEchoed, std::string(78, 'x') + " \r",
       std::string(78, 'x') + " <at 80><nl>", std::string(78, 'x') + " ", "", true},
      {"backspace empties the new line and brings the stored one back", kEchoed,
       x70 + " abcdefghij" + std::string(11, '\b') + "\r",
       x70 + " abcdefgh<at 72>" + Blanks(8) + "<nl>abcdefghij" + "<bs><bs><bs><bs><bs>" +
           "<bs><bs><bs><bs><bs><up 72><bs>",
       x70, "", true},
      {"backspace on an empty wrapped line reopens the first at once", kEchoed,
       std::string(78, 'x') + " \b\by\r", std::string(78, 'x') + " <at 80><nl><up 80><bs>y",
       std::string(78, 'x') + "y", "", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    LineEditor e{.Args = c.args};
    const Typed typed = Type(e, c.keys);
    EXPECT_EQ(typed.script, c.script);
    EXPECT_EQ(Reply(e), c.reply);
    EXPECT_EQ(typed.rest, c.rest);
    EXPECT_EQ(typed.finished, c.finished);
  }
}

// The column of a reopened first line is its length after StartColumn, wherever the
// prompt left the cursor; a reopened later line starts at column 1.
TEST(LineEditor, ReopenedLineEndsAfterItsStartColumn) {
  struct Case {
    int16_t start_column;
    std::string keys, script_end;
  };
  // From column 10 (after the prompt "ANSWER : "), 61 characters and 9 more reach
  // column 80; nine backspaces take the moved word back.
  const std::string first = std::string(60, 'x') + " abcdefghi";
  const std::string nine(9, '\b');
  // A second line of 10 characters and 69 more; 69 backspaces take its word back.
  const std::string second = " " + std::string(69, 'y') + std::string(69, '\b');
  const Case kCases[] = {
      {1, first + nine, "<up 62>"},  // a reply without a prompt before it
      {10, first + nine, "<up 71>"},
      {10, first + second, "<up 11>"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.start_column << ", " << c.script_end);
    LineEditor e{.Args = {.Echo = 1, .StartColumn = c.start_column}};
    const Typed typed = Type(e, c.keys, {5, 10});
    ASSERT_GE(typed.script.size(), c.script_end.size());
    EXPECT_EQ(typed.script.substr(typed.script.size() - c.script_end.size()), c.script_end);
  }
}

TEST(LineEditor, TwentyStoredLinesThenTheLineRunsOn) {
  std::string keys;
  for (int i = 0; i < 30; ++i) keys += std::string(70, static_cast<char>('a' + i % 26)) + " ";
  LineEditor e{.Args = kEchoed};
  const Typed typed = Type(e, keys + "\r");
  EXPECT_EQ(Reply(e), keys);
  EXPECT_EQ(e.Stored.size(), 20u);
  size_t line_ends = 0;
  for (size_t at = typed.script.find("<nl>"); at != std::string::npos;
       at = typed.script.find("<nl>", at + 1))
    ++line_ends;
  EXPECT_EQ(line_ends, 20u);
}

TEST(LineEditor, TheReplyStopsAtItsLongestWithTheBell) {
  for (int16_t max_length : {int16_t{0}, int16_t{-5}}) {
    SCOPED_TRACE(max_length);
    LineEditor e{.Args = {.MaxLength = max_length, .Echo = 1}};
    e.Stored = {std::string(32000, 'a') + " "};
    e.StoredLength = 32001;
    e.Line = std::string(765, 'b');  // one short of the longest
    const Typed typed = Type(e, "cd\r");
    EXPECT_EQ(typed.script, "c<bell>");
    EXPECT_EQ(Reply(e).size(), 32767u);
    EXPECT_EQ(typed.not_idle, 2);  // the refused character is typing all the same
  }
}

TEST(LineEditor, OnlyPrintableCharactersCountAsTyping) {
  LineEditor e{.Args = kEchoed};
  EXPECT_EQ(Type(e, "a\b\x01\xc8 \r").not_idle, 2);
}

TEST(LineEditor, KeysOfTheLocalKeyboard) {
  LineEditor e{.Args = kEchoed};
  const auto feed = [&](std::string_view text) {
    return FeedKey(e, {.Text = text, .Source = KeySource::Local, .Code = KeyCodeOf(text)}, {1, 1});
  };
  // Up arrow: 0 and scan code 72 ('H'), a hot key and never the letter.
  const EditorStep up = feed(std::string_view("\0H", 2));
  EXPECT_TRUE(up.Actions.empty());
  EXPECT_FALSE(up.Typed);
  const EditorStep a = feed("a");
  EXPECT_EQ(Script(a.Actions), "a");
  EXPECT_TRUE(feed("\r").Finished);
  EXPECT_EQ(Reply(e), "a");
}

// A chat gives the half-typed line back: its last blank is where the next wrap breaks.
TEST(LineEditor, GivenBackLineWrapsAtItsBlank) {
  LineEditor e{.Args = kEchoed};
  Type(e, std::string(60, 'x'));
  GiveLineBack(e, std::string(60, 'x') + " " + std::string(18, 'y'));
  const Typed typed = Type(e, "z", {1, 80});
  EXPECT_EQ(typed.script, "z<at 61>" + Blanks(19) + "<nl>" + std::string(18, 'y') + "z");
  EXPECT_EQ(Reply(e), std::string(60, 'x') + " " + std::string(18, 'y') + "z");
}

}  // namespace
}  // namespace door
