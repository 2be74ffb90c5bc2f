// The display file's pager on its own: the lines in, the steps written out as a script.
#include "door/display_pager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace door {
namespace {

using Kind = PagerStep::Kind;

TEST(IsPositionedFile, MovesWithoutACountOnly) {
  struct Case {
    std::vector<std::string> lines;
    bool want;
  };
  const Case kCases[] = {
      {{"plain", "text"}, false},      {{"a", "b", "c", "d", "x\x1b[Cy"}, true},
      {{"\x1b[s saved"}, true},        {{"\x1b[a"}, true},
      {{"\x1b[5C five right"}, false}, {{"\x1b[1;1H\x1b[2J\x1b[1;33m"}, false},
      {{"[C without escape"}, false},  {{}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.lines));
    EXPECT_EQ(IsPositionedFile(c.lines), c.want);
  }
}

std::vector<std::string> NumberedLines(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back("line " + std::to_string(i));
  return lines;
}

// "k-m" for the lines k to m shown one by one, "<prompt>", "<page>" for a new page,
// "<whole n>" for a file of n lines in one piece; the answers go to the prompts in turn,
// ENTER alone once they are used up.
std::string Script(std::vector<std::string> lines, const std::vector<std::string>& answers) {
  DisplayPager pager = StartPager(std::move(lines));
  std::string script;
  size_t answered = 0;
  int first = 0, last = 0;  // the run of lines being shown
  const auto end_run = [&] {
    if (first != 0) script += std::to_string(first) + "-" + std::to_string(last) + " ";
    first = 0;
  };
  for (int guard = 0; guard < 10000; ++guard) {
    const PagerStep step = NextPagerStep(pager);
    switch (step.What) {
      case Kind::Line: {
        const int number = std::stoi(step.Local.substr(5));
        if (first == 0) first = number;
        last = number;
        break;
      }
      case Kind::Whole:
        end_run();
        script += "<whole " + std::to_string(step.Lines) + ">";
        break;
      case Kind::Prompt:
        end_run();
        script += "<prompt> ";
        AnswerPagePrompt(pager, answered < answers.size() ? answers[answered++] : "");
        break;
      case Kind::NewPage:
        end_run();
        script += "<page> ";
        break;
      case Kind::End:
        end_run();
        return script + "<end>";
    }
  }
  return script + "<no end>";
}

TEST(DisplayPager, PagesOfTwentyOneLines) {
  struct Case {
    int lines;
    std::vector<std::string> answers;
    std::string script;
  };
  const Case kCases[] = {
      {0, {}, "<end>"},
      {20, {}, "1-20 <end>"},
      // The prompt after the 21st line even when it is the last, and a new page after it.
      {21, {""}, "1-21 <prompt> <page> <end>"},
      {21, {"e"}, "1-21 <prompt> <end>"},
      {22, {""}, "1-21 <prompt> <page> 22-22 <end>"},
      {22, {"E"}, "1-21 <prompt> <end>"},
      {22, {"x"}, "1-21 <prompt> <page> 22-22 <end>"},
      {22, {"ex"}, "1-21 <prompt> <page> 22-22 <end>"},  // "E" alone stops
      {43, {"", ""}, "1-21 <prompt> <page> 22-42 <prompt> <page> 43-43 <end>"},
      {43, {"", "e"}, "1-21 <prompt> <page> 22-42 <prompt> <end>"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.lines << " lines, " << c.answers.size() << " answers");
    EXPECT_EQ(Script(NumberedLines(c.lines), c.answers), c.script);
  }
}

TEST(DisplayPager, PositionedFileInOnePieceWithoutPrompt) {
  std::vector<std::string> lines = NumberedLines(30);
  lines[4] += "\x1b[C";
  EXPECT_EQ(Script(lines, {}), "<whole 30><end>");
}

TEST(DisplayPager, BytesForEachScreen) {
  DisplayPager pages = StartPager({"{red} ^x^", std::string("a\0b", 3)});
  const PagerStep first = NextPagerStep(pages);
  EXPECT_EQ(first.What, Kind::Line);
  EXPECT_EQ(first.Local, "{red} ^x^\r\n");
  EXPECT_EQ(first.Remote, std::string("{red} ^x^\0\r\n", 12));
  EXPECT_EQ(NextPagerStep(pages).Remote, std::string("a\0b\0\r\n", 6));

  DisplayPager whole = StartPager({"one", "\x1b[Atwo", "three"});
  const PagerStep step = NextPagerStep(whole);
  EXPECT_EQ(step.What, Kind::Whole);
  EXPECT_EQ(step.Local, "one\x1b[Atwothree\r\n");
  EXPECT_EQ(step.Remote, std::string("one\x1b[Atwothree\0", 15));
  EXPECT_EQ(step.Lines, 3u);
}

TEST(DisplayPager, AnAnswerOutsideThePromptChangesNothing) {
  DisplayPager pager = StartPager(NumberedLines(22));
  AnswerPagePrompt(pager, "E");
  for (int i = 0; i < 21; ++i) EXPECT_EQ(NextPagerStep(pager).What, Kind::Line);
  EXPECT_EQ(NextPagerStep(pager).What, Kind::Prompt);
  EXPECT_EQ(NextPagerStep(pager).What, Kind::Prompt);  // asked again until answered
}

}  // namespace
}  // namespace door
