// Standard error sent to a file for the length of a test, and what was written there.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace testing_support {

struct CapturedStandardError {
  TempDir Dir;
  std::string Path = Dir / "stderr.log";
  int Saved = ::dup(STDERR_FILENO);
  CapturedStandardError() {
    const int fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  ~CapturedStandardError() {
    ::dup2(Saved, STDERR_FILENO);
    ::close(Saved);
  }
  CapturedStandardError(const CapturedStandardError&) = delete;
  CapturedStandardError& operator=(const CapturedStandardError&) = delete;
  std::string Text() const { return Get(Path); }
};

}  // namespace testing_support
