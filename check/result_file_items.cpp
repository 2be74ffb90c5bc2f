// The check of the files that keep a call's result and its failures, in the door's
// directory: the score file and its lock, the game log and KARVEL.ERR. Each must be
// there and writable the way the door writes it, or makeable by this user (for root,
// by the owner of the door's directory).
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "check/check_run.h"
#include "context/error_lines.h"
#include "door/error_log_advice.h"
#include "door/failure_advice.h"
#include "game/failure_advice.h"
#include "platform/error_log.h"
#include "platform/error_numbers.h"
#include "platform/files/files.h"
#include "platform/files/open_file.h"
#include "scores/game_log.h"
#include "scores/score_file.h"
#include "scores/score_record.h"

namespace check {

namespace {

using platform::kAccessError;
using platform::kPermissionDenied;

// Whose permissions the items are judged by: this user's. Root may write everything, so
// a check run as root in a directory of another user judges for that user, the one the
// BBS runs the door as: root's files left there by a LOCAL game fail its calls.
struct Judge {
  bool Self = true;  // this process: access() decides, ACLs and all
  uid_t Uid = 0;
  std::vector<gid_t> Groups;
  std::string Name;
  std::string Said;  // for root: whom the items are judged for
};

Judge JudgeFor(const CheckRun& run) {
  Judge judge;
  judge.Name = run.User;
  struct stat dir {};
  if (::geteuid() != 0 || ::stat(".", &dir) != 0 || dir.st_uid == 0) return judge;
  judge.Self = false;
  judge.Uid = dir.st_uid;
  judge.Groups = {dir.st_gid};
  judge.Name = "uid " + std::to_string(dir.st_uid);
  if (const passwd* entry = ::getpwuid(dir.st_uid); entry != nullptr) {
    judge.Name = entry->pw_name;
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    if (::getgrouplist(entry->pw_name, entry->pw_gid, groups.data(), &count) < 0) {
      groups.resize(static_cast<size_t>(count));  // count now says how many there are
      if (::getgrouplist(entry->pw_name, entry->pw_gid, groups.data(), &count) < 0) count = 0;
    }
    groups.resize(static_cast<size_t>(count));
    judge.Groups.insert(judge.Groups.end(), groups.begin(), groups.end());
  }
  judge.Said = " (judged for user " + judge.Name +
               ", who owns the door's directory: root may write everything)";
  return judge;
}

bool InGroup(const Judge& judge, gid_t group) {
  if (!judge.Self)
    return std::find(judge.Groups.begin(), judge.Groups.end(), group) != judge.Groups.end();
  if (::getegid() == group) return true;
  const int count = ::getgroups(0, nullptr);
  std::vector<gid_t> groups(count > 0 ? static_cast<size_t>(count) : 0);
  if (count > 0 && ::getgroups(count, groups.data()) == count)
    for (const gid_t each : groups)
      if (each == group) return true;
  return false;
}

// R_OK or W_OK (with X_OK for a directory) on path, whose stat is st.
bool May(const Judge& judge, const std::string& path, const struct stat& st, int what) {
  if (judge.Self) return ::access(path.c_str(), what) == 0;
  const mode_t bits = judge.Uid == st.st_uid      ? (st.st_mode >> 6) & 7
                      : InGroup(judge, st.st_gid) ? (st.st_mode >> 3) & 7
                                                  : st.st_mode & 7;
  const mode_t wanted = ((what & R_OK) ? 4 : 0) | ((what & W_OK) ? 2 : 0) | ((what & X_OK) ? 1 : 0);
  return (bits & wanted) == wanted;
}

// What a file of the door's directory is, the link followed or not as the door does.
struct FileFacts {
  bool Exists = false;
  bool Regular = false;
  bool Readable = false;
  bool Writable = false;
  uid_t Owner = 0;
  gid_t Group = 0;
  uint64_t Size = 0;
};

FileFacts Look(const Judge& judge, const std::string& path, bool follow) {
  FileFacts facts;
  struct stat st {};
  if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return facts;
  facts.Exists = true;
  facts.Regular = S_ISREG(st.st_mode);
  facts.Readable = May(judge, path, st, R_OK);
  facts.Writable = May(judge, path, st, W_OK);
  facts.Owner = st.st_uid;
  facts.Group = st.st_gid;
  facts.Size = static_cast<uint64_t>(st.st_size);
  return facts;
}

bool DirectoryWritable(const Judge& judge) {
  struct stat st {};
  return ::stat(".", &st) == 0 && May(judge, ".", st, W_OK | X_OK);
}

// A replacement keeps the old file's owner and group: only root, or the owner who is a
// member of its group, may give them to the new file.
bool MayKeepOwner(const Judge& judge, const FileFacts& file) {
  if (judge.Self && ::geteuid() == 0) return true;
  return file.Owner == (judge.Self ? ::geteuid() : judge.Uid) && InGroup(judge, file.Group);
}

// A symbolic link the door would not follow on the file's path: the call could not
// write the file at all.
bool RefusedLink(CheckRun& run, const std::string& item, const std::string& path, Verdict verdict) {
  const std::string link = platform::RefusedLinkOn(path);
  if (link.empty()) return false;
  Add(run, verdict, item,
      "the door does not follow the symbolic link " + Absolute(run, link) +
          " (another user may write its directory): put the file itself there");
  return true;
}

void Fail(CheckRun& run, const Judge& judge, const std::string& item, int16_t number, int16_t line,
          const std::string& path) {
  door::FailureFacts facts = door::FactsOfFailure(run.D, {number, line, path});
  facts.User = judge.Name;
  Add(run, Verdict::Fail, item, door::FailureAdvice(facts, &game::kFailureAdvice));
}

void CheckScoreFile(CheckRun& run, const Judge& judge) {
  const std::string path = scores::kScoreFileName;
  const FileFacts file = Look(judge, path, true);
  const std::string item = "score file";
  if (RefusedLink(run, item, path, Verdict::Fail)) return;
  if (file.Exists && !file.Regular)
    return Fail(run, judge, item, kAccessError, lines::kGameScores, path);
  if (!DirectoryWritable(judge) || (file.Exists && (!file.Readable || !MayKeepOwner(judge, file))))
    return Fail(run, judge, item, kPermissionDenied, lines::kGameScores, path);
  const std::string shown = Absolute(run, path);
  if (!file.Exists) {
    Add(run, Verdict::Ok, item, shown + " (made at the end of the first call)" + judge.Said);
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
    return Fail(run, judge, item, error.Number, lines::kGameScores, path);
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
          ", replaced whole at the end of each call)" + judge.Said);
}

// The lock is opened for reading (made when missing) and never followed through a link.
void CheckScoreLock(CheckRun& run, const Judge& judge) {
  const std::string path = scores::kScoreLockName;
  const FileFacts file = Look(judge, path, false);
  const std::string item = "score file lock";
  if (RefusedLink(run, item, path, Verdict::Fail)) return;
  if (file.Exists && !file.Regular)
    return Fail(run, judge, item, kAccessError, lines::kGameScores, path);
  if (file.Exists ? !file.Readable : !DirectoryWritable(judge))
    return Fail(run, judge, item, kPermissionDenied, lines::kGameScores, path);
  Add(run, Verdict::Ok, item,
      Absolute(run, path) + (file.Exists ? "" : " (made at the end of the first call)") +
          judge.Said);
}

// A log the door appends a line to: there and writable, or makeable in the directory.
bool MayAppend(const Judge& judge, const FileFacts& file) {
  return file.Exists ? file.Writable : DirectoryWritable(judge);
}

void CheckGameLog(CheckRun& run, const Judge& judge) {
  const std::string path = scores::kGameLogName;
  const FileFacts file = Look(judge, path, true);
  const std::string item = "game log";
  if (RefusedLink(run, item, path, Verdict::Fail)) return;
  if (file.Exists && !file.Regular)
    return Fail(run, judge, item, kAccessError, lines::kGameLog, path);
  if (!MayAppend(judge, file))
    return Fail(run, judge, item, kPermissionDenied, lines::kGameLog, path);
  Add(run, Verdict::Ok, item,
      Absolute(run, path) + (file.Exists ? "" : " (made at the end of the first call)") +
          judge.Said);
}

// A KARVEL.ERR that cannot be written loses no call's result: the failures still reach
// standard error.
void CheckErrorLog(CheckRun& run, const Judge& judge) {
  const std::string path = platform::kErrorLogFile;
  const FileFacts file = Look(judge, path, true);
  const std::string item = "KARVEL.ERR";
  if (RefusedLink(run, item, path, Verdict::Warn)) return;
  int16_t refused = 0;
  if (file.Exists && !file.Regular)
    refused = kAccessError;
  else if (!MayAppend(judge, file))
    refused = kPermissionDenied;
  if (refused != 0) {
    door::FailureFacts facts = door::FactsOfFailure(run.D, {refused, 0, path});
    facts.User = judge.Name;
    Add(run, Verdict::Warn, item, door::ErrorLogAdvice(facts));
    return;
  }
  Add(run, Verdict::Ok, item,
      Absolute(run, path) + (file.Exists ? " (writable)" : " (made at the first failure)") +
          judge.Said);
}

}  // namespace

void CheckResultFiles(CheckRun& run) {
  const Judge judge = JudgeFor(run);
  CheckScoreFile(run, judge);
  CheckScoreLock(run, judge);
  CheckGameLog(run, judge);
  CheckErrorLog(run, judge);
}

}  // namespace check
