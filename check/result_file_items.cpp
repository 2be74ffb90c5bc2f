// The check of the files that keep a call's result and its failures, in the door's
// directory: the score file and its lock, the game log and KARVEL.ERR. Each must be
// there and writable the way the door writes it, or makeable by this user.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "check/check_run.h"
#include "check/path_facts.h"
#include "context/error_lines.h"
#include "door/error_log_advice.h"
#include "platform/error_log.h"
#include "platform/error_numbers.h"
#include "platform/files/files.h"
#include "scores/game_log.h"
#include "scores/score_file.h"
#include "scores/score_record.h"

namespace check {

namespace {

using platform::kAccessError;
using platform::kPermissionDenied;

// What a file of the door's directory is, as lstat sees it: a link is no file the door
// may create or lock there.
struct FileFacts {
  bool Exists = false;
  bool Regular = false;
  uid_t Owner = 0;
  gid_t Group = 0;
  uint64_t Size = 0;
};

FileFacts Look(const std::string& path) {
  FileFacts facts;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return facts;
  facts.Exists = true;
  facts.Regular = S_ISREG(st.st_mode);
  facts.Owner = st.st_uid;
  facts.Group = st.st_gid;
  facts.Size = static_cast<uint64_t>(st.st_size);
  return facts;
}

bool InGroup(gid_t group) {
  if (::getegid() == group) return true;
  const int count = ::getgroups(0, nullptr);
  std::vector<gid_t> groups(count > 0 ? static_cast<size_t>(count) : 0);
  if (count > 0 && ::getgroups(count, groups.data()) == count)
    for (const gid_t each : groups)
      if (each == group) return true;
  return false;
}

// A replacement keeps the old file's owner and group: only root, or the owner who is a
// member of its group, may give them to the new file.
bool MayKeepOwner(const FileFacts& file) {
  return ::geteuid() == 0 || (file.Owner == ::geteuid() && InGroup(file.Group));
}

bool DirectoryWritable() { return ProbePath(".").Writable; }

void Fail(CheckRun& run, const std::string& item, int16_t number, int16_t line,
          const std::string& path) {
  Add(run, Verdict::Fail, item, DoorAdvice(run, {number, line, path}));
}

void CheckScoreFile(CheckRun& run) {
  const std::string path = scores::kScoreFileName;
  const FileFacts file = Look(path);
  const std::string item = "score file";
  if (file.Exists && !file.Regular) return Fail(run, item, kAccessError, lines::kGameScores, path);
  const bool may_read = !file.Exists || ::access(path.c_str(), R_OK) == 0;
  if (!DirectoryWritable() || !may_read || (file.Exists && !MayKeepOwner(file)))
    return Fail(run, item, kPermissionDenied, lines::kGameScores, path);
  const std::string shown = Absolute(run, path);
  if (!file.Exists) {
    Add(run, Verdict::Ok, item, shown + " (made at the end of the first call)");
    return;
  }
  if (file.Size > scores::kLargestScoreFile) {
    Add(run, Verdict::Warn, item,
        shown + " is larger than the " + std::to_string(scores::kLargestScoreFile >> 20) +
            " MiB a score file may grow to: the next call sets it aside and begins a new one; "
            "keep the old periods with melodarc scores --reset");
    return;
  }
  scores::ScoreFileText text;
  try {
    text = scores::ParseScoreFile(platform::ReadWholeFile(path));
  } catch (const platform::TrappedError& error) {
    return Fail(run, item, error.Number, lines::kGameScores, path);
  }
  if (text.BadLine != 0) {
    Add(run, Verdict::Warn, item,
        shown + " line " + std::to_string(text.BadLine) + " (" + text.Problem +
            "): the next call sets the file aside as melodarc.scores.damaged-... and begins a "
            "new one; mend the line now to keep the file");
    return;
  }
  Add(run, Verdict::Ok, item,
      shown + " (" + std::to_string(text.Records.size()) +
          (text.Records.size() == 1 ? " caller's month" : " callers' months") +
          ", replaced whole at the end of each call)");
}

// The lock is opened for reading (made when missing) and never followed through a link.
void CheckScoreLock(CheckRun& run) {
  const std::string path = scores::kScoreLockName;
  const FileFacts file = Look(path);
  const std::string item = "score file lock";
  if (file.Exists && !file.Regular) return Fail(run, item, kAccessError, lines::kGameScores, path);
  if (file.Exists ? ::access(path.c_str(), R_OK) != 0 : !DirectoryWritable())
    return Fail(run, item, kPermissionDenied, lines::kGameScores, path);
  Add(run, Verdict::Ok, item,
      Absolute(run, path) + (file.Exists ? "" : " (made at the end of the first call)"));
}

// A log the door appends a line to: there and writable, or makeable in the directory.
bool MayAppend(const std::string& path, const FileFacts& file) {
  return file.Exists ? ::access(path.c_str(), W_OK) == 0 : DirectoryWritable();
}

void CheckGameLog(CheckRun& run) {
  const std::string path = scores::kGameLogName;
  const FileFacts file = Look(path);
  const std::string item = "game log";
  if (file.Exists && !file.Regular) return Fail(run, item, kAccessError, lines::kGameLog, path);
  if (!MayAppend(path, file)) return Fail(run, item, kPermissionDenied, lines::kGameLog, path);
  Add(run, Verdict::Ok, item,
      Absolute(run, path) + (file.Exists ? "" : " (made at the end of the first call)"));
}

// A KARVEL.ERR that cannot be written loses no call's result: the failures still reach
// standard error.
void CheckErrorLog(CheckRun& run) {
  const std::string path = platform::kErrorLogFile;
  const FileFacts file = Look(path);
  const std::string item = "KARVEL.ERR";
  int16_t refused = 0;
  if (file.Exists && !file.Regular)
    refused = kAccessError;
  else if (!MayAppend(path, file))
    refused = kPermissionDenied;
  if (refused != 0) {
    door::FailureFacts facts = door::FactsOfFailure(run.D, {refused, 0, path});
    Add(run, Verdict::Warn, item, door::ErrorLogAdvice(facts));
    return;
  }
  Add(run, Verdict::Ok, item,
      Absolute(run, path) + (file.Exists ? " (writable)" : " (made at the first failure)"));
}

}  // namespace

void CheckResultFiles(CheckRun& run) {
  CheckScoreFile(run);
  CheckScoreLock(run);
  CheckGameLog(run);
  CheckErrorLog(run);
}

}  // namespace check
