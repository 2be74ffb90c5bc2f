// The check's findings as the sysop reads them, and the command around them.
#include <unistd.h>

#include <string>

#include "check/check.h"
#include "check/check_run.h"
#include "door/failure_advice.h"
#include "game/failure_advice.h"
#include "platform/descriptor.h"
#include "platform/numbers.h"

namespace check {

namespace {

// Status 2 keeps a wrong command line apart from the 0 and 1 that ExitStatus gives for a finished
// check.
constexpr int kUsageStatus = 2;
// The two columns take 25 characters together, so the finding's text starts at the 26th, provided
// the item fits its column.
constexpr size_t kStatusWidth = 6;
constexpr size_t kItemWidth = 19;

std::string_view StatusWord(Verdict status) {
  switch (status) {
    case Verdict::Ok:
      return "ok";
    case Verdict::Warn:
      return "WARN";
    case Verdict::Fail:
      return "FAIL";
    case Verdict::Skipped:
      return "--";
  }
  // Reached only by a value outside the enumerators; a new Verdict needs its own case above, or
  // the report shows it as a question mark.
  return "?";
}

// Text as long as the width or longer is returned uncut and without a blank after it, so item
// names should stay shorter than their column.
std::string Padded(std::string_view text, size_t width) {
  std::string out(text);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

void Print(std::string_view text) {
  if (!platform::WriteAll(STDOUT_FILENO, text)) {
    // Nobody reads the report; the exit status still says it.
  }
}

}  // namespace

// Only the first word counts, in upper or lower case; the test for an empty list must come first.
bool IsCheckCommand(const std::vector<std::string>& arguments) {
  return !arguments.empty() && platform::UpperCase(arguments[0]) == "CHECK";
}

void Add(CheckRun& run, Verdict status, std::string item, std::string text) {
  run.Findings.push_back({status, std::move(item), std::move(text)});
}

// With the working directory /door, both x and ./x become /door/x. Only one leading "./" is
// dropped; links and ".." are left as they are.
std::string Absolute(const CheckRun& run, const std::string& path) {
  if (path.starts_with("/")) return path;
  return run.WorkDir + "/" + (path.starts_with("./") ? path.substr(2) : path);
}

std::string DoorAdvice(const CheckRun& run, const platform::TrappedError& error) {
  return door::FailureAdvice(door::FactsOfFailure(run.D, error), &game::kFailureAdvice);
}

std::string FindingLine(const Finding& finding) {
  std::string line =
      Padded(StatusWord(finding.Status), kStatusWidth) + Padded(finding.Item, kItemWidth);
  for (const char ch : finding.Text) {
    const auto byte = static_cast<unsigned char>(ch);
    // Control characters in a path or a setting become blanks, so a finding stays on one line. The
    // unsigned byte matters: as a signed char, bytes from 128 up would be negative and the letters
    // of UTF-8 names would be blanked.
    line += (byte < 32 || byte == 127) ? ' ' : ch;
  }
  return line + "\n";
}

// Warnings and skipped items leave the status at 0; a single Fail makes it 1.
int ExitStatus(const std::vector<Finding>& findings) {
  for (const Finding& finding : findings)
    if (finding.Status == Verdict::Fail) return 1;
  return 0;
}

CheckOptions ReadCheckOptions(const std::vector<std::string>& arguments) {
  CheckOptions options;
  constexpr std::string_view kDropFile = "--drop-file";
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (word == kDropFile) {
      // The two-word form needs a following word that is not empty; that word is then stepped
      // over, so it does not land among the call's arguments.
      if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
        options.Usage = true;
        return options;
      }
      options.DropFileCopy = arguments[++i];
    } else if (word.starts_with(std::string(kDropFile) + "=")) {
      // The name has 11 characters, so the file starts at position 12, just after the equals sign.
      options.DropFileCopy = word.substr(kDropFile.size() + 1);
      if (options.DropFileCopy.empty()) options.Usage = true;
    } else {
      // Unknown options are not refused but kept in their order, as they belong to the call being
      // checked.
      options.CallArguments.push_back(word);
    }
  }
  if (options.CallArguments.empty() || platform::Trim(options.CallArguments[0]).empty())
    options.Usage = true;
  return options;
}

std::string VerdictLine(const CheckReport& report, const CheckOptions& options) {
  // A failure outranks whatever could not be checked; the unchecked items are told only when
  // nothing failed.
  if (ExitStatus(report.Findings) != 0)
    return "A call with this set-up would fail: mend the lines marked FAIL.\n";
  if (report.Unchecked.empty()) return "A call with this set-up would work.\n";
  std::string unchecked;
  for (size_t i = 0; i < report.Unchecked.size(); ++i)
    unchecked += (i == 0 ? "" : "; ") + report.Unchecked[i];
  std::string words;
  // CallArguments no longer holds the --drop-file option, so the suggested command names it just
  // once, at its end.
  for (const std::string& word : options.CallArguments) words += " " + word;
  return "Nothing was found wrong, but this check could not see all that a call needs: " +
         unchecked +
         ". Check again during a call, or with a copy of the drop file: melodarc check" + words +
         " --drop-file FILE\n";
}

int RunCheck(const std::vector<std::string>& arguments, const platform::Environment& env) {
  const CheckOptions options = ReadCheckOptions(arguments);
  if (options.Usage) {
    if (!platform::WriteAll(STDERR_FILENO,
                            "usage: melodarc check CONFIGFILE [options as the BBS passes them] "
                            "[--drop-file FILE]\n"
                            "       melodarc check LOCAL\n")) {
      // The exit status says it.
    }
    return kUsageStatus;
  }
  const CheckReport checked = CheckSetUp(options, env);
  std::string report;
  for (const Finding& finding : checked.Findings) report += FindingLine(finding);
  report += VerdictLine(checked, options);
  Print(report);
  // The status comes from the findings alone: a check that left items unchecked but found no
  // failure still returns 0.
  return ExitStatus(checked.Findings);
}

}  // namespace check
