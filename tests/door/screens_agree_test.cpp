// The caller sees what the door thinks the caller sees: random sequences of the screen
// operations go through a door whose caller is an ANSI terminal of 25 rows and one of 24
// rows, both fed the same bytes; after every operation rows 1-23 of the door's screen
// model equal what each terminal shows, character and colour, and each terminal's
// cursor is where the door's tracked cursor is.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "door/input/input_line.h"
#include "door/prompts.h"
#include "platform/exits.h"
#include "screen/box.h"
#include "screen/cursor.h"
#include "screen/helpers.h"
#include "screen/print_coded.h"
#include "tests/door/caller_line.h"
#include "tests/support/ansi_terminal.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::AnsiTerminal;

constexpr int kSeeds = 300;
constexpr int kStepsPerSeed = 60;

struct RandomCall {
  explicit RandomCall(uint32_t seed) : random(seed) {}
  std::mt19937 random;
  testing_support::CallerLine line{SOCK_STREAM};
  DoorContext& d = line.d;
  testing_support::TempDir dir;
  AnsiTerminal tall{25}, short_one{24};
  std::vector<std::string> steps;  // what was done, for the failure's message

  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
  bool OneIn(int n) { return Between(1, n) == 1; }
  int16_t Small(int low, int high) { return static_cast<int16_t>(Between(low, high)); }

  // Text of the kinds the door writes: words, colour-code characters and their
  // prefixes, code page 437 letters and frames.
  std::string Text(int longest) {
    static const std::string kPieces[] = {"a",    "Z",    "7",      " ", " ", "^", "@",    "|",
                                          "{",    "}",    "~",      "`", "*", "%", "\xb3", "\xc4",
                                          "\xdb", "\x82", "ANSWER", ":", "-", ".", "?",    "!"};
    std::string text;
    const int length = Between(0, longest);
    while (static_cast<int>(text.size()) < length) text += kPieces[Between(0, 23)];
    return text.substr(0, static_cast<size_t>(length));
  }

  // A line of a display file: visible text of at most 80 columns and colour changes.
  std::string FileLine() {
    static const std::string kColours[] = {"\x1b[0m", "\x1b[1;33m", "\x1b[44m", "\x1b[5;31m",
                                           "\x1b[0;1;32;40m"};
    std::string text;
    const int visible = Between(0, 80);
    for (int i = 0; i < visible; ++i) {
      if (OneIn(12)) text += kColours[Between(0, 4)];
      text += static_cast<char>(OneIn(6) ? ' ' : Between(33, 126));
    }
    return text;
  }

  // Words to type at a prompt: long ones that wrap, backspaces (8 and DEL) among them.
  std::string Typing() {
    std::string typed;
    const int words = Between(0, 40);
    for (int i = 0; i < words; ++i) {
      typed += std::string(static_cast<size_t>(Between(1, OneIn(10) ? 75 : 9)), 'a' + i % 26);
      if (OneIn(4)) typed += std::string(static_cast<size_t>(Between(1, 12)), OneIn(2) ? 8 : 127);
      typed += ' ';
    }
    return typed;
  }

  // The text cut so that it ends in column 80 at the latest: the tracked cursor has no
  // wrap, and the door's own texts end there.
  std::string Fitting(std::string text, const screen::PrintArgs& args) {
    for (;;) {
      const screen::Rendered placed =
          screen::PlaceCoded(text, args, d.Cursor, d.Caller.AnsiMode, d.Caller.ColorMode);
      const size_t shown = screen::RenderCoded(text, args, d.Caller.ColorMode).Plain.size();
      if (static_cast<size_t>(placed.Col) + shown <= 81 || text.empty()) return text;
      text.pop_back();
    }
  }

  void PrintStep() {
    screen::PrintArgs args{.Foreground = Small(0, 17),
                           .Background = Small(0, 9),
                           .Blink = Small(0, OneIn(4) ? 1 : 0),
                           .Beep = Small(0, OneIn(8) ? 1 : 0),
                           .Row = Small(0, OneIn(3) ? 0 : (OneIn(10) ? 30 : 23)),
                           .Column = Small(0, OneIn(3) ? 0 : (OneIn(10) ? 200 : 80)),
                           .NewLine = Small(0, 1),
                           .Center = Small(0, OneIn(4) ? 2 : 0),
                           .ColorCodes = Small(0, 1)};
    const std::string text = Fitting(Text(80), args);
    steps.push_back("PrintCoded \"" + text + "\" at " + std::to_string(args.Row) + "," +
                    std::to_string(args.Column) + (args.NewLine ? " with a line end" : ""));
    screen::PrintCoded(d, std::string_view(text), args);
  }

  void BoxStep() {
    screen::BoxArgs box;
    box.Top = Small(1, 22);
    box.Bottom = Small(box.Top + 1, 23);
    box.Left = Small(1, 78);
    box.Right = Small(box.Left + 1, 80);
    box.Style = Small(0, 5);
    box.FrameFore = Small(0, 15);
    box.FrameBack = Small(0, 7);
    if (OneIn(2)) {
      box.FillFore = Small(0, 15);
      box.FillBack = Small(0, 7);
    }
    box.FillChar = static_cast<int16_t>(OneIn(2) ? ' ' : '\xb1' & 0xFF);
    box.ShadowBack = Small(-1, 7);
    box.Title = Text(12);
    box.TitleFore = Small(0, 15);
    steps.push_back("DrawBox " + std::to_string(box.Top) + "," + std::to_string(box.Left) + " to " +
                    std::to_string(box.Bottom) + "," + std::to_string(box.Right));
    screen::DrawBox(d, box);
  }

  void PromptStep() {
    door::InputArgs args{.EchoForeground = Small(0, 15),
                         .EchoBackground = Small(0, 7),
                         .Prompt = {},
                         .PromptForeground = Small(0, 15),
                         .PromptRow = Small(0, OneIn(2) ? 0 : 23),
                         .PromptColumn = Small(0, OneIn(2) ? 0 : 60),
                         .Echo = static_cast<int16_t>(OneIn(8) ? 0 : 1)};
    if (OneIn(4)) {
      args.MaxLength = 1;  // a yes/no question: one key answers
      args.ReturnWhenFull = 1;
    }
    args.Prompt =
        Fitting(Text(30), {.Row = args.PromptRow, .Column = args.PromptColumn, .ColorCodes = 1});
    const std::string typed =
        args.MaxLength == 1 ? std::string(1, OneIn(2) ? 'y' : '\r') : Typing() + "\r";
    if (OneIn(6)) d.Input.NoNewLineOnce = 1;
    steps.push_back("InputLine \"" + args.Prompt + "\" at " + std::to_string(args.PromptRow) + "," +
                    std::to_string(args.PromptColumn) + ", typed " + typed);
    line.Say(typed);
    door::InputLine(d, args);
  }

  void DisplayFileStep() {
    const int lines = Between(0, 50);
    std::string file;
    // Its last line resets the colours, as ANSI screens do: a file that leaves a
    // background on would have the rows that line ends scroll up coloured on terminals
    // that fill a new row with the current background.
    for (int i = 0; i < lines; ++i) file += FileLine() + (i + 1 == lines ? "\x1b[0m\r\n" : "\r\n");
    std::ofstream(dir / "page.txt", std::ios::binary) << file;
    // One answer for each page prompt, the last perhaps E.
    const int prompts = lines / 21;
    std::string answers(static_cast<size_t>(prompts), '\r');
    if (prompts > 0 && OneIn(2)) answers[static_cast<size_t>(Between(0, prompts - 1))] = 'e';
    if (answers.find('e') != std::string::npos) answers.resize(answers.find('e') + 1);
    steps.push_back("DisplayFile of " + std::to_string(lines) + " lines, answers " +
                    std::to_string(answers.size()));
    line.Say(answers);
    std::string name = dir / "page.txt";
    door::DisplayFile(d, name, 0, 0);
  }

  void Step() {
    switch (Between(0, 11)) {
      case 0:
      case 1:
      case 2:
        PrintStep();
        break;
      case 3:
      case 4: {
        const int16_t count = Small(0, 3);
        steps.push_back("NewLines " + std::to_string(count));
        screen::NewLines(d, count);
        break;
      }
      case 5: {
        // Black however written, as the door always clears: a clear in a colour would
        // colour the caller's rows 24 and 25 too, which scroll up into rows 22 and 23.
        constexpr int16_t kBlacks[] = {0, 8, 16, 24, 40};
        int16_t background = kBlacks[Between(0, 4)];
        steps.push_back("ClearScreen " + std::to_string(background));
        screen::ClearScreen(d, background);
        break;
      }
      case 6:
        BoxStep();
        break;
      case 7: {
        const int16_t row = Small(0, 24), col = Small(0, 81), background = Small(0, 7);
        steps.push_back("ClearToEol " + std::to_string(row) + "," + std::to_string(col));
        screen::ClearToEol(d, row, col, background);
        break;
      }
      case 8:
        // The echo of a backspace as the line editor asks for it: never from column 1,
        // where a reply has no character before the cursor.
        if (d.Cursor.CursorCol > 1) {
          steps.push_back("EchoBackspace");
          screen::EchoBackspace(d);
        }
        break;
      case 9:
        PromptStep();
        break;
      case 10:
        steps.push_back(OneIn(2) ? "PressEnter" : "PressEnterOrExit");
        line.Say(steps.back() == "PressEnter" ? "\r" : "x");
        if (steps.back() == "PressEnter")
          door::PressEnter(d);
        else
          door::PressEnterOrExit(d);
        break;
      case 11:
        DisplayFileStep();
        break;
    }
  }

  // Empty when both terminals show what the door's model holds.
  std::string Disagreement() {
    const std::string bytes = line.Received();
    std::ostringstream out;
    for (AnsiTerminal* terminal : {&tall, &short_one}) {
      terminal->Feed(bytes);
      const std::string cells = testing_support::ScreenDifferences(d.Io.Console.Model, *terminal,
                                                                   d.Caller.ColorMode == 0);
      const std::string cursor = testing_support::CursorDifference(d.Cursor, *terminal);
      if (cells.empty() && cursor.empty() && terminal->Unknown.empty()) continue;
      out << terminal->Rows << " rows:\n" << cells << cursor << "\n";
      for (const std::string& unknown : terminal->Unknown) out << "unknown: " << unknown << "\n";
    }
    return out.str();
  }

  std::string History() const {
    std::string out;
    const size_t from = steps.size() > 6 ? steps.size() - 6 : 0;
    for (size_t i = from; i < steps.size(); ++i)
      out += "  " + std::to_string(i) + ": " + steps[i] + "\n";
    return out;
  }
};

TEST(ScreensAgree, RandomScreenOperationsOn25And24Rows) {
  for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
    RandomCall run(seed);
    run.d.Caller.ColorMode = seed % 4 == 0 ? 0 : -1;  // every fourth caller monochrome
    for (int step = 0; step < kStepsPerSeed; ++step) {
      try {
        run.Step();
      } catch (const platform::ProgramEnd&) {
        FAIL() << "seed " << seed << ": the call ended at step " << step << ":\n" << run.History();
      } catch (const platform::CarrierGone&) {
        FAIL() << "seed " << seed << ": the carrier went at step " << step << ":\n"
               << run.History();
      }
      const std::string disagreement = run.Disagreement();
      ASSERT_TRUE(disagreement.empty()) << "seed " << seed << ", after step " << step << ":\n"
                                        << run.History() << disagreement;
    }
  }
}

// The giant letters of the error screens are the sysop's alone: nothing of them goes
// to the caller.
TEST(ScreensAgree, BannerReachesOnlyTheLocalScreen) {
  RandomCall run(7);
  for (int step = 0; step < 20; ++step) run.Step();
  run.Disagreement();
  screen::BigBanner(run.d, "ERROR!", "#", 8, 20, 207);
  EXPECT_EQ(run.line.Received(), "");
}

}  // namespace
