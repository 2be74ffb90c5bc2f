// The paging of a display file: which bytes go to the two screens, and when the page
// prompt comes. It does no I/O; DisplayFile reads the file, writes the bytes and asks
// the caller.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace door {

// A display file that moves the cursor itself (ESC [A, [B, [C, [D or [S without a
// count, in either letter case) is shown in one piece instead of in pages.
bool IsPositionedFile(const std::vector<std::string>& lines);

struct PagerStep {
  enum class Kind {
    Line,     // one line of a page: the tracked cursor goes to the start of the next row
    Whole,    // a positioned file in one piece: the tracked row becomes its line count
    Prompt,   // PressEnterOrExit; its answer goes to AnswerPagePrompt
    NewPage,  // the screen cleared and the cursor home
    End,
  };
  Kind What = Kind::End;
  std::string Local{};   // to the local screen
  std::string Remote{};  // to the caller
  size_t Lines = 0;      // the file's lines in it
};

struct DisplayPager {
  enum class Stage { Showing, Prompting, Clearing, Done };
  std::vector<std::string> Lines{};
  bool Positioned = false;
  Stage Now = Stage::Showing;
  size_t Next = 0;      // the next line to show
  int16_t Counter = 1;  // 1 + the lines shown on this page
};

DisplayPager StartPager(std::vector<std::string> lines);
PagerStep NextPagerStep(DisplayPager& pager);
// "E" in either case stops the file; anything else, ENTER alone too, goes on to a new page.
void AnswerPagePrompt(DisplayPager& pager, std::string_view answer);

}  // namespace door
