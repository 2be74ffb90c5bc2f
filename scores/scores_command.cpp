/*
 * Carries out the scores command from its arguments to its exit status. ParseScoresOptions settles
 * the options before the score file is touched; RunScores then either resets the file or reads it,
 * builds the hall of fame for the period and writes it. The bulletin and the reset's confirmation
 * go to standard output, complaints to standard error, so a redirected bulletin holds nothing
 * else.
 */
#include "scores/scores_command.h"

#include <unistd.h>

#include <charconv>

#include "door/error_trap.h"
#include "platform/clock.h"
#include "platform/descriptor.h"
#include "platform/exits.h"
#include "platform/numbers.h"
#include "scores/hall_of_fame.h"
#include "scores/score_file.h"

namespace scores {

namespace {

constexpr const char* kUsage =
    "usage: melodarc scores [--month | --all] [--ansi | --ascii] [--top N]\n"
    "       melodarc scores --reset\n";

// The whole text must be a number: "10x" stops short of the end, while an empty text, "-5" or a
// value too large for size_t gives an error. top changes only on success.
bool ReadTop(std::string_view text, size_t& top) {
  size_t value = 0;
  const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
  if (read.ec != std::errc{} || read.ptr != text.data() + text.size()) return false;
  if (value < 1 || value > kMostRanked) return false;
  top = value;
  return true;
}

// A message on a standard stream; one that cannot be written is lost, as with any tool.
void Say(int fd, const std::string& text) { (void)platform::WriteAll(fd, text); }

void ReportDamage(const DamagedScores& damaged) {
  if (!damaged.SetAsideAs.empty()) Say(STDERR_FILENO, "melodarc: " + DamageReport(damaged) + "\n");
}

}  // namespace

// RunScores expects this word already removed; left in, it would be reported as an unknown
// argument.
bool IsScoresCommand(const std::vector<std::string>& arguments) {
  return !arguments.empty() && platform::UpperCase(arguments[0]) == "SCORES";
}

ScoresOptions ParseScoresOptions(const std::vector<std::string>& arguments) {
  ScoresOptions o;
  bool period = false, form = false, top = false;
  // Stops at the first error, so a later argument cannot replace its message.
  for (size_t i = 0; i < arguments.size() && o.Error.empty(); ++i) {
    const std::string& a = arguments[i];
    if (a == "--month" || a == "--all") {
      // The flag records that either was given, so "--all --all" is refused as well.
      if (period) o.Error = "--month and --all: one of them";
      period = true;
      o.WholeFile = a == "--all";
    } else if (a == "--ansi" || a == "--ascii") {
      if (form) o.Error = "--ansi and --ascii: one of them";
      form = true;
      o.Ansi = a == "--ansi";
    } else if (a == "--top" || a.rfind("--top=", 0) == 0) {
      // "--top 5" takes the next argument and skips it, "--top=5" what follows the sixth
      // character. A "--top" at the end yields an empty value, which ReadTop refuses.
      std::string value =
          a == "--top" ? (i + 1 < arguments.size() ? arguments[++i] : "") : a.substr(6);
      if (top || !ReadTop(value, o.Top))
        o.Error = "--top takes a number from 1 to " + std::to_string(kMostRanked);
      top = true;
    } else if (a == "--reset") {
      o.Reset = true;
    } else {
      o.Error = "unknown argument " + a;
    }
  }
  // Tested after the loop so that "--all --reset" and "--reset --all" are refused alike.
  if (o.Error.empty() && o.Reset && (period || form || top))
    o.Error = "--reset takes no other argument";
  return o;
}

int RunScores(const std::vector<std::string>& arguments) {
  const ScoresOptions options = ParseScoresOptions(arguments);
  if (!options.Error.empty()) {
    Say(STDERR_FILENO, "melodarc scores: " + options.Error + "\n" + kUsage);
    return 2;
  }
  // Taken once, so the file's handling and the month shown agree even when the month turns during
  // the run.
  const platform::LocalTime now = platform::Now(platform::Clock{});
  try {
    if (options.Reset) {
      const ScoresReset reset = ResetScores(".", now);
      ReportDamage(reset.Damaged);
      if (reset.ArchivedAs.empty())
        Say(STDOUT_FILENO, "melodarc: no games to keep; a new period of scores begins now.\n");
      else
        Say(STDOUT_FILENO, "melodarc: the scores so far are kept in " + reset.ArchivedAs +
                               "; a new period begins now.\n");
      // The reset has been done in either case; 1 tells a calling script that a damaged file was
      // set aside.
      return reset.Damaged.SetAsideAs.empty() ? 0 : 1;
    }
    const ScoresRead read = ReadScores(".", now);
    ReportDamage(read.Damaged);
    const ScorePeriod period = options.WholeFile ? ScorePeriod{.WholeFile = true} : MonthOf(now);
    const std::string bulletin =
        RenderHallOfFame(MakeHallOfFame(read.Text, period, options.Top, now), options.Ansi);
    // The bulletin is the command's product, so unlike the messages sent through Say, its failed
    // write changes the exit status.
    if (!platform::WriteAll(STDOUT_FILENO, bulletin)) {
      Say(STDERR_FILENO, "melodarc scores: the bulletin could not be written\n");
      return 1;
    }
    return read.Damaged.SetAsideAs.empty() ? 0 : 1;
  } catch (const platform::TrappedError& error) {
    Say(STDERR_FILENO, "melodarc scores: " + std::string(kScoreFileName) + ": error " +
                           std::to_string(error.Number) + " (" +
                           std::string(door::ErrorText(error.Number)) + ")\n");
    return 1;
  }
}

}  // namespace scores
