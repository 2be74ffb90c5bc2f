// A file's whole bytes written or read by a unit test, and the error number a file
// operation traps with.
#pragma once
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/exits.h"

namespace testing_support {

inline void Put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string Get(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// 0 when body ran through.
inline int16_t ErrorOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const platform::TrappedError& e) {
    return e.Number;
  }
  return 0;
}

}  // namespace testing_support
