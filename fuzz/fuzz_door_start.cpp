// The start-up's parsers: command-line markers, configuration line 1 substitution, the
// terminal probes' verdicts and the display-file pager.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/display_pager.h"
#include "door/start_door.h"
#include "platform/files/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const platform::Environment env{{{"IRQ", "7"}, {"PCBDIR", "%PCBNODE%"}, {"PCBNODE", "1"}}};
  const std::string text = door::MakeCommandText({std::string(bytes)});
  if (!text.empty() && text[0] == ' ') __builtin_trap();
  const door::CommandMarkers m = door::ReadCommandMarkers(text, env);
  if (m.ConfigPath.find(' ') != std::string::npos) __builtin_trap();
  door::SubstituteEnvironment(bytes, env);
  door::HasCursorReport(bytes);
  door::IsCtermAnswer(bytes);
  // The family is Cterm exactly when IsCtermAnswer says so; a report's column is a number.
  if ((door::FamilyOfAnswer(bytes) == door::TerminalFamily::Cterm) != door::IsCtermAnswer(bytes))
    __builtin_trap();
  if (door::CursorReportColumn(bytes) < -1) __builtin_trap();
  // Every file comes to its end, each page answered with ENTER.
  door::DisplayPager pager = door::StartPager(platform::SplitLines(bytes));
  for (door::PagerStep step = door::NextPagerStep(pager); step.What != door::PagerStep::Kind::End;
       step = door::NextPagerStep(pager))
    if (step.What == door::PagerStep::Kind::Prompt) door::AnswerPagePrompt(pager, "");
  return 0;
}
