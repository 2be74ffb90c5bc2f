// The sysop's line for a failure in the game's own stretches: the configuration's line
// of the MODUSER.DAT directory, MODUSER.DAT itself, the song file, a title screen, and
// the files that keep the call's result (game/result_file_advice.h).
#include "game/failure_advice.h"

#include <string>

#include "context/error_lines.h"
#include "game/result_file_advice.h"
#include "platform/error_numbers.h"

namespace game {

namespace {

using door::FailureFacts;
using platform::kAccessError;
using platform::kDiskFull;
using platform::kFileNotFound;
using platform::kInputPastEnd;
using platform::kPathNotFound;
using platform::kPermissionDenied;

// Takes the text before the last slash: "/bbs/door/MODUSER.DAT" gives "/bbs/door", and a bare file
// name gives ".". A slash in first place is kept, because cutting there would leave an empty name
// instead of the root.
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string ModUserLineAdvice(const FailureFacts& f) {
  return "the configuration file " + f.ConfigPath + " ends after line " +
         std::to_string(f.ConfigLines) + ": add line " + std::to_string(f.ConfigLines + 1) +
         ", the directory for MODUSER.DAT (an empty line: the door's working directory)";
}

// Both not-found numbers lead to the same advice, about the directory and not the file, since
// MODUSER.DAT is written by the game and need not exist beforehand.
std::string ModUserAdvice(const FailureFacts& f) {
  const std::string dir = DirectoryOf(f.Path);
  switch (f.Number) {
    case kPathNotFound:
    case kFileNotFound:
      return "the MODUSER.DAT directory " + dir + " (named in " + f.ConfigPath +
             ") does not exist: create it for user " + f.User + " (mkdir -p " + dir + ")";
    case kPermissionDenied:
      return "user " + f.User + " may not write MODUSER.DAT in " + dir +
             ": give that user the directory (chown " + f.User + " " + dir + ") or name one in " +
             f.ConfigPath + " that it may write";
    case kDiskFull:
      return "the disk that holds " + dir + " is full: make room for MODUSER.DAT";
    default:
      return "MODUSER.DAT " + f.Path + " could not be written";
  }
}

// Builds the file's name from WorkDir and the fixed name music.dat, not from f.Path as the
// MODUSER.DAT and title screen texts do.
std::string SongFileAdvice(const FailureFacts& f) {
  const std::string file = "the song file music.dat in " + f.WorkDir;
  switch (f.Number) {
    case kPermissionDenied:
      return "user " + f.User + " may not open " + file +
             ": let that user read it (chmod a+r music.dat)";
    case kFileNotFound:
    case kPathNotFound:
      return file + " does not exist: copy the song pack (build/music.dat) there";
    case kAccessError:
      return file + " is a directory or cannot be read: put the song file there";
    default:
      return file + " could not be read";
  }
}

std::string TitleScreenAdvice(const FailureFacts& f) {
  return "the title screen " + f.Path + " could not be read: let user " + f.User +
         " read it, or remove it";
}

}  // namespace

std::string FailureAdvice(const FailureFacts& f) {
  // kGameStart covers both the read of the directory line and the call from the title screen on,
  // so the line alone does not tell what failed. The number must match too; other failures under
  // kGameStart fall through to ResultFileAdvice.
  if (f.Line == lines::kGameStart && f.Number == kInputPastEnd) return ModUserLineAdvice(f);
  if (f.Line == lines::kGameModUser) return ModUserAdvice(f);
  if (f.Line == lines::kGameSongFile) return SongFileAdvice(f);
  if (f.Line == lines::kGameDisplay) return TitleScreenAdvice(f);
  return ResultFileAdvice(f);
}

}  // namespace game
