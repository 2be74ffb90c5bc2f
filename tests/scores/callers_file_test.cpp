// melodarc.callers: a field set and read back per caller, every other line and field
// kept, and nodes saving at once losing nothing.
#include "scores/callers_file.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace scores {
namespace {

using testing_support::Get;
using testing_support::Put;
using testing_support::TempDir;

TEST(CallersFile, AFieldSetIsReadBackForItsCallerOnly) {
  // WithCallerField takes the file's text and returns the new text, so these cases need no disk.
  // Empty text gains the version line first.
  const std::string first = WithCallerField("", "Jane Caller", "heard", "no");
  EXPECT_EQ(first, "# melodarc.callers 1\r\nheard=no caller=Jane Caller\r\n");
  // Blanks around the name are dropped but its capitals are stored as given, so the line reads
  // caller=BOB.
  const std::string both = WithCallerField(first, "  BOB  ", "heard", "yes");
  struct Case {
    const char* caller;
    std::optional<std::string> heard;
  };
  // Lookup ignores case but compares the whole name: Jane does not find Jane Caller.
  const Case kCases[] = {{"Jane Caller", "no"},
                         {"JANE CALLER", "no"},  // keyed as the score file keys callers
                         {"Bob", "yes"},
                         {"Jane", std::nullopt}};
  for (const Case& c : kCases) EXPECT_EQ(CallerField(both, c.caller, "heard"), c.heard) << c.caller;
  EXPECT_EQ(CallerField(both, "Bob", "credits"), std::nullopt);
  // Set again: in place, spelt as the latest call spells the name.
  EXPECT_EQ(WithCallerField(both, "jane caller", "heard", "yes"),
            "# melodarc.callers 1\r\nheard=yes caller=jane caller\r\nheard=yes caller=BOB\r\n");
}

TEST(CallersFile, WhatTheDoorDoesNotKnowIsKept) {
  // A later door's fields, a sysop's comment, a line of no caller, LF line ends.
  const std::string file = "# melodarc.callers 1\n# kept by hand\n"
                           "board=x credits=+30 caller=Jane Caller\n"
                           "not a caller line\n"
                           "heard=no caller=Bob\n";
  EXPECT_EQ(CallerField(file, "Jane Caller", "credits"), "+30");
  EXPECT_EQ(CallerField(file, "not a caller line", "heard"), std::nullopt);
  // The new field goes after the existing ones and before caller=, which has to stay last because
  // a name may contain spaces. Rewriting also turns the LF line ends into CR LF.
  EXPECT_EQ(WithCallerField(file, "Jane Caller", "heard", "yes"),
            "# melodarc.callers 1\r\n# kept by hand\r\n"
            "board=x credits=+30 heard=yes caller=Jane Caller\r\n"
            "not a caller line\r\n"
            "heard=no caller=Bob\r\n");
  // A file without the version line gets one.
  EXPECT_EQ(WithCallerField("heard=no caller=Bob\r\n", "Bob", "heard", "yes"),
            "# melodarc.callers 1\r\nheard=yes caller=Bob\r\n");
}

TEST(CallersFile, LinesThatAreNoCallers) {
  // A caller line needs at least one field with a name and an equals sign, then a caller that is
  // neither empty nor holds a control character.
  constexpr const char* kLines[] = {"",
                                    "# comment",
                                    "heard=no",
                                    "heard caller=Bob",
                                    "=no caller=Bob",
                                    "heard=no caller=",
                                    "heard=no caller=B\x1b"};
  for (const char* line : kLines) EXPECT_FALSE(ReadCallerLine(line).has_value()) << line;
  // A field may have an empty value, and the two spaces inside the name survive, so that writing
  // the line back gives the same text.
  const auto line = ReadCallerLine("a=1 b= caller=Jane  Caller");
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->Caller, "Jane  Caller");
  EXPECT_EQ(CallerLineText(*line), "a=1 b= caller=Jane  Caller");
}

TEST(CallersFileOnDisk, NodesSavingAtOnceLoseNoCaller) {
  TempDir dir;
  // Saves alternate between yes and no starting with yes, so the last one, number 19, leaves "no"
  // for each caller.
  constexpr int kNodes = 6, kSaves = 20;
  std::vector<pid_t> children;
  for (int node = 0; node < kNodes; ++node) {
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    // The child counts exceptions instead of letting them escape, then leaves through _exit.
    // Otherwise it would go on into the parent's checks and run destructors for objects it shares
    // with the parent by copy.
    if (child == 0) {
      int failures = 0;
      for (int save = 0; save < kSaves; ++save) {
        try {
          SaveCallerField(dir.Path.string(), "caller" + std::to_string(node), "heard",
                          save % 2 == 0 ? "yes" : "no");
        } catch (...) {
          ++failures;
        }
      }
      ::_exit(failures == 0 ? 0 : 1);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // The names were saved in lower case and are read in capitals, so the lookup must ignore case on
  // disk too.
  for (int node = 0; node < kNodes; ++node)
    EXPECT_EQ(ReadCallerField(dir.Path.string(), "CALLER" + std::to_string(node), "heard"), "no");
  const std::string bytes = Get(dir / kCallersFileName);
  // One version line and six callers make 7 line ends; a caller added twice instead of updated in
  // place would raise the count.
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), kNodes + 1);
  const TempDir empty;
  // A directory without a callers file gives no value rather than an error.
  EXPECT_EQ(ReadCallerField(empty.Path.string(), "caller0", "heard"), std::nullopt);
}

}  // namespace
}  // namespace scores
