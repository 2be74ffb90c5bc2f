/*
 * Copies the process environment into a map once; lookups read only that copy, so a later setenv
 * does not show in it.
 */
#include "platform/environment.h"

#include <cstring>

extern char** environ;

namespace platform {

Environment CaptureEnvironment() {
  Environment env;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const char* text = *entry;
    // The first '=' splits the entry: "A=b=c" gives A the value "b=c", and "A=" is kept, set but
    // empty.
    const char* equals = std::strchr(text, '=');
    if (equals == nullptr || equals == text) continue;  // not NAME=value
    // The first setting of a name wins, as getenv would find it.
    env.Values.emplace(std::string(text, equals), std::string(equals + 1));
  }
  return env;
}

std::optional<std::string> GetEnv(const Environment& env, const std::string& name) {
  const auto found = env.Values.find(name);
  if (found == env.Values.end()) return std::nullopt;
  return found->second;
}

std::string EnvOrEmpty(const Environment& env, const std::string& name) {
  return GetEnv(env, name).value_or(std::string());
}

}  // namespace platform
