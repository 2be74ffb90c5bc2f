/*
 * Checks how the check command's words are sorted and how its findings become one closing
 * sentence. The first test feeds word lists to ReadCheckOptions and compares what is left for the
 * call. The second builds a report by hand and makes it worse step by step, so each verdict is
 * asked of the state the step before left behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/check.h"

namespace {

using Words = std::vector<std::string>;

TEST(ReadCheckOptions, TheCopyOfTheDropFileIsTakenOutOfTheCallsWords) {
  struct Case {
    Words words;
    Words call;
    std::string copy;
    bool usage;
  };
  const Case kCases[] = {
      {{"node1.cfg", "/FD", "*100"}, {"node1.cfg", "/FD", "*100"}, "", false},
      {{"node1.cfg", "--drop-file", "/tmp/door32.sys", "*%$"},
       {"node1.cfg", "*%$"},
       "/tmp/door32.sys",
       false},
      {{"node1.cfg", "/FD", "--drop-file=copy/DOOR.SYS"},
       {"node1.cfg", "/FD"},
       "copy/DOOR.SYS",
       false},
      {{"node1.cfg", "--drop-file"}, {"node1.cfg"}, "", true},
      {{"node1.cfg", "--drop-file="}, {"node1.cfg"}, "", true},
      {{"--drop-file", "door.sys"}, {}, "door.sys", true},  // no configuration file
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.words.size() > 1 ? c.words[1] : c.words[0]);
    const check::CheckOptions options = check::ReadCheckOptions(c.words);
    EXPECT_EQ(options.Usage, c.usage);
    // A row that expects a usage error ends here, so the call and copy written in such a row are
    // not compared.
    if (c.usage) continue;
    EXPECT_EQ(options.CallArguments, c.call);
    EXPECT_EQ(options.DropFileCopy, c.copy);
  }
}

TEST(VerdictLine, WouldWorkOnlyWhenEverythingWasSeen) {
  const check::CheckOptions options = check::ReadCheckOptions({"node1.cfg", "*%$"});
  check::CheckReport report;
  // The Warn finding is there on purpose: with nothing in Unchecked, a warning alone still gives
  // "would work".
  report.Findings = {{check::Verdict::Ok, "drop file", "/sbbs/node1/DOOR32.SYS"},
                     {check::Verdict::Warn, "command line", "no *CREDITS"}};
  EXPECT_EQ(check::VerdictLine(report, options), "A call with this set-up would work.\n");
  report.Unchecked = {"the drop file's values", "the connection"};
  EXPECT_EQ(check::VerdictLine(report, options),
            "Nothing was found wrong, but this check could not see all that a call needs: the "
            "drop file's values; the connection. Check again during a call, or with a copy of the "
            "drop file: melodarc check node1.cfg *%$ --drop-file FILE\n");
  // Unchecked is still filled from the step above, so this also shows that one Fail outranks what
  // could not be seen.
  report.Findings.push_back({check::Verdict::Fail, "MODUSER.DAT", "no directory"});
  EXPECT_EQ(check::VerdictLine(report, options),
            "A call with this set-up would fail: mend the lines marked FAIL.\n");
  EXPECT_EQ(check::ExitStatus(report.Findings), 1);
}

}  // namespace
