// The command line: CommandText and its markers.
#include <string>

#include "door/start_door.h"
#include "platform/numbers.h"

namespace door {

std::string MakeCommandText(const std::vector<std::string>& arguments) {
  std::string joined;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += arguments[i];
  }
  return platform::UpperCase(platform::TrimLeft(joined));
}

std::string ConfigPathAsGiven(const DoorContext& d) {
  for (const std::string& argument : d.Startup.Arguments) {
    const std::string word = platform::TrimLeft(argument);
    if (!word.empty()) return word.substr(0, word.find(' '));
  }
  return ReadCommandMarkers(d.Startup.CommandText, d.Io.Env).ConfigPath;
}

std::string DropFileAsWritten(const DoorContext& d) {
  return d.Startup.DropFileAsWritten.empty() ? d.Caller.DropFilePath : d.Startup.DropFileAsWritten;
}

CommandMarkers ReadCommandMarkers(std::string_view command_text, const platform::Environment& env) {
  CommandMarkers m;
  const size_t blank = command_text.find(' ');
  m.ConfigPath = std::string(command_text.substr(0, blank));
  // The configuration path is full of slashes and may run through /usr/local: only
  // the words after it carry markers.
  const std::string_view rest =
      blank == std::string_view::npos ? std::string_view{} : command_text.substr(blank + 1);
  const auto has = [&](std::string_view marker) {
    return rest.find(marker) != std::string_view::npos;
  };

  if (m.ConfigPath == "LOCAL" || has("LOCAL")) m.Local = 1;
  if (has("/FD")) m.FossilMode = 1;

  const size_t slash = rest.find('/');
  if (slash != std::string_view::npos || has("*")) {
    if (has("%IRQ%")) {
      m.IrqNumber = platform::ReadInt16(platform::EnvOrEmpty(env, "IRQ"));
    } else {
      // The two characters after the first "/"; with only a "*", the first two of the
      // text after the configuration path.
      const size_t from = slash != std::string_view::npos ? slash + 1 : 0;
      const std::string_view two = from < rest.size() ? rest.substr(from, 2) : std::string_view{};
      m.IrqNumber = platform::ReadInt16(two);
    }
  }
  return m;
}

std::string SubstituteEnvironment(std::string_view line, const platform::Environment& env) {
  struct Token {
    std::string_view Text;
    const char* Variable;
  };
  static constexpr Token kTokens[] = {{"%PCBDRIVE%", "PCBDRIVE"},
                                      {"%PCBDIR%", "PCBDIR"},
                                      {"%PCBNODE%", "PCBNODE"},
                                      {"%WCNODEID%", "WCNODEID"}};
  std::string text(line);
  for (const Token& token : kTokens) {
    // Any letter case: the configuration's own spelling of line 1 gets the same values
    // as its upper-cased form.
    const size_t at = platform::UpperCase(text).find(token.Text);
    if (at == std::string::npos) continue;
    text.replace(at, token.Text.size(), platform::EnvOrEmpty(env, token.Variable));
  }
  return text;
}

}  // namespace door
