// The display file's pages of 21 lines, each line passed through unchanged with a NUL
// before its line end for the caller, or a positioned file in one piece.
#include "door/display_pager.h"

#include <string>
#include <utility>

#include "platform/numbers.h"

namespace door {

namespace {

constexpr int16_t kPageLines = 21;

using Kind = PagerStep::Kind;
using Stage = DisplayPager::Stage;

}  // namespace

bool IsPositionedFile(const std::vector<std::string>& lines) {
  static constexpr std::string_view kMoves[] = {"\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D", "\x1b[S"};
  for (const std::string& line : lines) {
    const std::string upper = platform::UpperCase(line);
    for (std::string_view move : kMoves)
      if (upper.find(move) != std::string::npos) return true;
  }
  return false;
}

DisplayPager StartPager(std::vector<std::string> lines) {
  DisplayPager pager;
  pager.Positioned = IsPositionedFile(lines);
  pager.Lines = std::move(lines);
  return pager;
}

PagerStep NextPagerStep(DisplayPager& pager) {
  switch (pager.Now) {
    case Stage::Done:
      return {.What = Kind::End};
    case Stage::Prompting:
      return {.What = Kind::Prompt};
    case Stage::Clearing:
      pager.Now = Stage::Showing;
      return {.What = Kind::NewPage};
    case Stage::Showing:
      break;
  }
  if (pager.Positioned) {
    // The lines joined without anything between them; the caller's copy ends in a NUL.
    std::string text;
    for (const std::string& line : pager.Lines) text += line;
    pager.Now = Stage::Done;
    return {.What = Kind::Whole,
            .Local = text + "\r\n",
            .Remote = text + std::string(1, '\0'),
            .Lines = pager.Lines.size()};
  }
  if (pager.Next >= pager.Lines.size()) {
    pager.Now = Stage::Done;
    return {.What = Kind::End};
  }
  const std::string& line = pager.Lines[pager.Next++];
  if (++pager.Counter == kPageLines + 1) pager.Now = Stage::Prompting;
  return {.What = Kind::Line,
          .Local = line + "\r\n",
          .Remote = line + std::string("\0\r\n", 3),
          .Lines = 1};
}

void AnswerPagePrompt(DisplayPager& pager, std::string_view answer) {
  if (pager.Now != Stage::Prompting) return;
  if (platform::UpperCase(answer) == "E") {
    pager.Now = Stage::Done;
    return;
  }
  pager.Counter = 1;
  pager.Now = Stage::Clearing;
}

}  // namespace door
