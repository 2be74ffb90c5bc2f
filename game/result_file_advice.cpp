#include "game/result_file_advice.h"

#include <vector>

#include "context/error_lines.h"
#include "door/error_trap.h"
#include "platform/error_numbers.h"
#include "scores/game_log.h"
#include "scores/score_file.h"

namespace game {

namespace {

using door::FailureFacts;
using platform::kAccessError;
using platform::kDiskFull;
using platform::kPermissionDenied;

std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The directory of the file: the door's working directory for a bare name.
std::string DirectoryOf(const FailureFacts& f, const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return f.WorkDir;
  if (slash == 0) return "/";
  const std::string dir = path.substr(0, slash);
  return dir.starts_with("/") ? dir : f.WorkDir + "/" + dir;
}

struct ResultFile {
  std::string Path;                // as the door names it
  std::string Lost;                // what this call loses
  std::vector<std::string> Files;  // the files of the door's user in that directory
};

std::string Advice(const FailureFacts& f, const ResultFile& file) {
  const std::string dir = DirectoryOf(f, file.Path);
  const std::string name = NameOf(file.Path);
  switch (f.Number) {
    case kPermissionDenied: {
      std::string names, paths;
      for (const std::string& each : file.Files) {
        names += (names.empty() ? "" : " and ") + each;
        paths += " " + dir + "/" + each;
      }
      return "user " + f.User + " may not write " + name + " in " + dir + ", so " + file.Lost +
             ": give that user the directory and " + names + " (chown " + f.User + ": " + dir +
             paths + ")";
    }
    case kDiskFull:
      return "the disk that holds " + dir + " is full, so " + file.Lost + ": make room there";
    case kAccessError:
      return name + " in " + dir + " is no regular file (a directory, a FIFO or a device), so " +
             file.Lost + ": remove it, and the door makes the file anew";
    default:
      return name + " in " + dir + " could not be written (" +
             std::string(door::ErrorText(f.Number)) + "), so " + file.Lost;
  }
}

std::string ScoreFileAdvice(const FailureFacts& f) {
  const std::string lost = "this call's game is not in the score file";
  if (f.Number == kPermissionDenied && f.Path.empty())  // the lock's wait ran out
    return "the score file's lock " + std::string(scores::kScoreLockName) + " in " + f.WorkDir +
           " was held by another process for more than two seconds, so " + lost +
           ": if it comes back, look for the process that holds it (fuser -v " + f.WorkDir + "/" +
           scores::kScoreLockName + ")";
  // The score file is replaced whole: a new file beside it, renamed over it, with the
  // old one's owner; the lock file is made beside it once.
  return Advice(f, {.Path = f.Path.empty() ? scores::kScoreFileName : f.Path,
                    .Lost = lost,
                    .Files = {scores::kScoreFileName, scores::kScoreLockName}});
}

std::string GameLogAdvice(const FailureFacts& f) {
  return Advice(f, {.Path = f.Path.empty() ? scores::kGameLogName : f.Path,
                    .Lost = "this call's line in the game log is lost",
                    .Files = {scores::kGameLogName}});
}

}  // namespace

std::string ResultFileAdvice(const FailureFacts& f) {
  if (f.Line == lines::kGameScores) return ScoreFileAdvice(f);
  if (f.Line == lines::kGameLog) return GameLogAdvice(f);
  return {};
}

}  // namespace game
