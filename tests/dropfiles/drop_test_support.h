// Fixture access and a round-trip helper for the drop-file tests.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "dropfiles/text_drop_file.h"
#include "platform/clock.h"
#include "platform/exits.h"

namespace drop_test {

// The failure that body carries to the trap (a test failure when there is none).
inline platform::TrappedError TrapOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const platform::TrappedError& e) {
    return e;
  }
  ADD_FAILURE() << "no trapped error";
  return {};
}

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

inline std::string Fixture(const std::string& name) {
  return Slurp(std::string(MELODARC_SOURCE_DIR) + "/tests/dropfiles/fixtures/" + name);
}

inline std::string RealWorld(const std::string& relative) {
  return Slurp(std::string(MELODARC_SHARED_DIR) + "/realworld-dropfiles/" + relative);
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// 22 December 2026, 10:00: the manual clock of the headless context.
inline dropfiles::ParseContext At10() { return {platform::LocalTime{2026, 12, 22, 10, 0, 0}}; }

// The lines of a written file (CR LF required on every line).
inline std::vector<std::string> CrLfLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back("<no CR LF>" + bytes.substr(start));
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace drop_test
