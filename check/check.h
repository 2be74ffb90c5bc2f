// `melodarc check CONFIGFILE [options as the BBS passes them]`: the set-up check. It
// resolves what a call with this command line would, through the door's own steps, and
// says for each item whether it is right or what to change. It never opens the caller's
// connection and never writes a file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/environment.h"

namespace check {

enum class Verdict : uint8_t {
  Ok,
  Warn,     // a call works, but not as the sysop will want
  Fail,     // a call would fail
  Skipped,  // not checked: an item before it failed
};

struct Finding {
  Verdict Status = Verdict::Ok;
  std::string Item;  // "configuration file", "drop file", ...
  std::string Text;
};

// The words after "check": the call's own, and the check's "--drop-file FILE" (a copy of
// the drop file, read in place of the one the configuration names).
struct CheckOptions {
  std::vector<std::string> CallArguments;
  std::string DropFileCopy;
  bool Usage = false;  // "--drop-file" without its FILE
};
CheckOptions ReadCheckOptions(const std::vector<std::string>& arguments);

struct CheckReport {
  std::vector<Finding> Findings;
  // What a call needs that could not be seen now, as the last line names it.
  std::vector<std::string> Unchecked;
};

// True when the first argument is "check", in any letter case.
bool IsCheckCommand(const std::vector<std::string>& arguments);
// The items in their order. Reads files, writes none.
CheckReport CheckSetUp(const CheckOptions& options, const platform::Environment& env);
// "ok    drop file          /sbbs/node1/DOOR32.SYS: ..." + LF; control bytes become blanks.
std::string FindingLine(const Finding& finding);
// The last line: a call would fail, would work, or could not be checked whole.
std::string VerdictLine(const CheckReport& report, const CheckOptions& options);
// 0 when no item fails, else 1.
int ExitStatus(const std::vector<Finding>& findings);
// The command: prints the findings and a last line; 2 without a configuration file.
int RunCheck(const std::vector<std::string>& arguments, const platform::Environment& env);

}  // namespace check
