// The start-up's parsers: command-line markers, configuration line 1 substitution, the
// terminal probes' verdicts and the display-file classification.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/prompts.h"
#include "door/start_door.h"
#include "platform/files.h"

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
  door::IsPositionedFile(platform::SplitLines(bytes));
  return 0;
}
