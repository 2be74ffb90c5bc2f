// A snapshot of the process environment. Code that decides reads this, never getenv,
// so a test builds the environment it needs in one line.
#pragma once
#include <map>
#include <optional>
#include <string>

namespace platform {

struct Environment {
  std::map<std::string, std::string> Values;
};

Environment CaptureEnvironment();  // from the real process environment
std::optional<std::string> GetEnv(const Environment& env, const std::string& name);
// The value, or "" when unset.
std::string EnvOrEmpty(const Environment& env, const std::string& name);

}  // namespace platform
