// Fixture access, a BBS directory and a door-less read and write for the drop-file tests.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "dropfiles/drop_file.h"
#include "dropfiles/text_drop_file.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/exits.h"
#include "platform/files/files.h"
#include "tests/support/temp_dir.h"

namespace dropfiles {

inline std::ostream& operator<<(std::ostream& out, DropFileFailure failure) {
  constexpr const char* kNames[] = {
      "None",          "UnknownName", "FileMissing",        "PcboardSysShort",
      "NoConnectRate", "NoWriter",    "UsersFileNotWritten"};
  return out << kNames[static_cast<size_t>(failure)];
}

}  // namespace dropfiles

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

inline std::string Get(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

inline std::string Fixture(const std::string& name) {
  return Get(std::string(MELODARC_SOURCE_DIR) + "/tests/dropfiles/fixtures/" + name);
}

inline std::string RealWorld(const std::string& relative) {
  return Get(std::string(MELODARC_SHARED_DIR) + "/realworld-dropfiles/" + relative);
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// 22 December 2026, 10:00: the manual clock of the headless context.
inline dropfiles::ParseContext At10() { return {platform::LocalTime{2026, 12, 22, 10, 0, 0}}; }

// A drop file read and written as the door does, without the door: the environment
// that maps the DOS paths, the configuration file after its line 4, the time, the record.
struct DropRun {
  platform::Environment Env;
  platform::PathLookup Paths;
  platform::TextFile Config;
  platform::LocalTime Now = At10().Now;
  dropfiles::CallerRecord Caller;
  dropfiles::CarriedValues Carried;

  dropfiles::DropFileResult TryRead() {
    return dropfiles::ReadDropFile({Env, Paths, Now}, Config, Caller, Carried);
  }
  dropfiles::DropFileResult TryWrite() {
    return dropfiles::WriteDropFile({Env, Paths, Now}, Caller, Carried);
  }
  // A read or write that must succeed (a test failure otherwise).
  void Read() { EXPECT_EQ(TryRead().Failure, dropfiles::DropFileFailure::None); }
  void Write() { EXPECT_EQ(TryWrite().Failure, dropfiles::DropFileFailure::None); }
};

// A BBS's files in a fresh temporary directory, and the run that reads and writes them.
struct BbsDir {
  testing_support::TempDir Dir;
  DropRun D;
  // relative: below the directory, which is made as needed.
  void Put(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path path = Dir.Path / relative;
    std::filesystem::create_directories(path.parent_path());
    WriteFile(path.string(), bytes);
  }
  void Remove(const std::string& relative) const { std::filesystem::remove(Dir.Path / relative); }
  bool Exists(const std::string& relative) const {
    return std::filesystem::exists(Dir.Path / relative);
  }
  std::string File(const std::string& relative) const { return Get(Dir / relative); }
};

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
