/*
 * Looks a user id up in passwd text, line by line, and gives the name of the first match; the
 * effective user's id is tried against /etc/passwd, with the number as fallback.
 */
#include "platform/user_name.h"

#include <unistd.h>

#include <charconv>

#include "platform/files.h"

namespace platform {

std::string UserNameIn(std::string_view passwd, unsigned uid) {
  for (const std::string& line : SplitLines(passwd)) {
    // name, password and uid, each ended by a colon
    std::string_view fields[3];
    std::string_view rest = line;
    bool whole = true;
    for (std::string_view& field : fields) {
      const size_t colon = rest.find(':');
      if (colon == std::string_view::npos) {
        whole = false;
        break;
      }
      field = rest.substr(0, colon);
      rest = rest.substr(colon + 1);
    }
    const std::string_view id = fields[2];
    unsigned value = 0;
    // A line with fewer than three colons, or with no name or id, is passed over and the search
    // goes on.
    if (!whole || fields[0].empty() || id.empty()) continue;
    const auto [at, error] = std::from_chars(id.data(), id.data() + id.size(), value);
    // The number must fill the field: "10x" stops at the x and matches nothing.
    if (error == std::errc{} && at == id.data() + id.size() && value == uid)
      return std::string(fields[0]);
  }
  return {};
}

std::string EffectiveUserName() {
  const unsigned uid = ::geteuid();
  std::string name;
  try {
    name = UserNameIn(ReadWholeFile("/etc/passwd"), uid);
  } catch (...) {
    // no /etc/passwd to read: the number will do
  }
  return name.empty() ? "uid " + std::to_string(uid) : name;
}

}  // namespace platform
