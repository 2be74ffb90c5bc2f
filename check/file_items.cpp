// The check of the files the game and the door use beside the call: MODUSER.DAT,
// music.dat and its songs, the title screens, the monitor socket, then the files of the
// call's result (check/result_file_items.cpp).
#include <string>

#include "check/check_run.h"
#include "check/path_facts.h"
#include "context/error_lines.h"
#include "game/wager_rules.h"
#include "monitor/monitor.h"
#include "platform/error_numbers.h"
#include "platform/files/files.h"
#include "platform/files/open_file.h"
#include "platform/numbers.h"
#include "songs/song_file.h"
#include "songs/song_record.h"

namespace check {

namespace {

using platform::kAccessError;
using platform::kFileNotFound;
using platform::kPathNotFound;
using platform::kPermissionDenied;
// A path of 107 characters plus its NUL fills the 108 bytes exactly, so the test in
// CheckMonitorSocket refuses from 108 characters on.
constexpr size_t kSocketPathLimit = 108;  // sun_path, its final NUL included

// A link on path the door would not follow: reported as the door tells it, true.
bool RefusedLink(CheckRun& run, Verdict status, const std::string& item, const std::string& path,
                 int16_t line) {
  // An empty answer means no link stands in the way. On true the finding is already added, and the
  // caller must return at once, or the same path would get a second finding.
  const std::string link = platform::RefusedLinkOn(path);
  if (link.empty()) return false;
  Add(run, status, item, DoorAdvice(run, {kPermissionDenied, line, path, link}));
  return true;
}

// MODUSER.DAT is replaced whole through a temporary file in its directory; where the
// directory may not be written, the file is rewritten in place.
void CheckModUserPath(CheckRun& run) {
  // The path goes through the same DOS name and host mapping whatever the directory line holds;
  // every test below works on the mapped host path.
  const std::string host =
      platform::HostPath(run.D.Io.Paths, game::ModUserDosPath(run.ModUserDir), run.D.Io.Env);
  const std::string dir = DirectoryOf(host);
  // The link is tested before the probes, so that a refused link is named as the cause and not
  // hidden behind a later finding about the directory or the file.
  if (RefusedLink(run, Verdict::Fail, "MODUSER.DAT", host, lines::kGameModUser)) return;
  const PathFacts directory = ProbePath(dir);
  const PathFacts file = ProbePath(host);
  if (!directory.Exists) {
    // Only one missing level is accepted. For a/b/MODUSER.DAT with b missing, a must be a
    // directory; if a is missing too, the finding is a failure.
    const bool parent_there = ProbePath(DirectoryOf(dir)).Directory;
    if (parent_there) {
      Add(run, Verdict::Ok, "MODUSER.DAT",
          Absolute(run, dir) +
              " does not exist yet: the door creates it (mode 0755) when it first writes "
              "MODUSER.DAT");
      return;
    }
    Add(run, Verdict::Fail, "MODUSER.DAT",
        DoorAdvice(run, {kPathNotFound, lines::kGameModUser, host}));
    return;
  }
  if (!directory.Directory) {
    Add(run, Verdict::Fail, "MODUSER.DAT",
        Absolute(run, dir) + " is no directory: name the MODUSER.DAT directory on its line of " +
            door::ConfigPathAsGiven(run.D));
    return;
  }
  // This must come before the test of the directory: a writable directory passes at once, and
  // something that is no regular file under this name would go unnoticed.
  if (file.Exists && !file.Regular) {
    Add(run, Verdict::Fail, "MODUSER.DAT",
        DoorAdvice(run, {kAccessError, lines::kGameModUser, host}));
    return;
  }
  // Replacing the file needs write permission on the directory alone, so the permissions of an
  // existing MODUSER.DAT do not matter here.
  if (directory.Writable) {
    Add(run, Verdict::Ok, "MODUSER.DAT", Absolute(run, host) + " (its directory is writable)");
    return;
  }
  // Rewriting in place needs a file that is already there. A missing file in a directory that may
  // not be written falls through to the failure below.
  if (file.Exists && file.Writable) {
    Add(run, Verdict::Ok, "MODUSER.DAT",
        Absolute(run, host) + ": its directory may not be written, so the file is rewritten "
                              "in place");
    return;
  }
  Add(run, Verdict::Fail, "MODUSER.DAT",
      DoorAdvice(run, {kPermissionDenied, lines::kGameModUser, host}));
}

void CheckModUser(CheckRun& run) {
  // ModUserDir means something only once its line was read, except in a local game, which is
  // checked without that line.
  if (run.Markers.Local != 1 && !run.ModUserLineRead) {
    Add(run, Verdict::Skipped, "MODUSER.DAT",
        "not checked: the configuration file does not name its directory");
    return;
  }
  // CheckModUserPath adds exactly one finding on each of its ways out, so this index is valid
  // afterwards. An index is kept and not a reference, because adding to the vector may move its
  // elements.
  const size_t first = run.Findings.size();
  CheckModUserPath(run);
  // The line is taken as it stands: blanks around it are part of the directory's name.
  Finding& found = run.Findings[first];
  if (platform::Trim(run.ModUserDir) != run.ModUserDir) {
    // Only Ok is lowered to Warn. A Fail keeps its status and just gains the remark about the
    // blanks, which may well explain it.
    if (found.Status == Verdict::Ok) found.Status = Verdict::Warn;
    found.Text += " (the directory line of " + door::ConfigPathAsGiven(run.D) +
                  " has blanks around it, which are part of the name: remove them)";
  }
}

// Records that hold a song, as the draw counts them.
int64_t CountSongs(const std::string& path) {
  // The count comes from the file's size and is capped at kMaxSongs, which also bounds the single
  // read below.
  const int64_t records =
      std::min<int64_t>(songs::EditorCount(platform::FileSize(path)), songs::kMaxSongs);
  // Returning here keeps a count of zero or less away from the cast to size_t, where a negative
  // number would become a huge length.
  if (records <= 0) return 0;
  const std::string bytes =
      platform::ReadAt(path, 0, static_cast<size_t>(records) * songs::kRecordSize);
  int64_t songs = 0;
  for (int64_t n = 0; n < records; ++n) {
    const std::string_view record = std::string_view(bytes).substr(
        static_cast<size_t>(n) * songs::kRecordSize, songs::kRecordSize);
    // A record may be there without holding a song, so the result can be lower than the number of
    // records: ten records with three blank ones count as seven.
    if (songs::HoldsSong(songs::SongFromBytes(record))) ++songs;
  }
  return songs;
}

void CheckSongFile(CheckRun& run) {
  const std::string path = songs::SongFilePath(".");
  const PathFacts file = ProbePath(path);
  const auto fail = [&](int16_t number) {
    Add(run, Verdict::Fail, "music.dat", DoorAdvice(run, {number, lines::kGameSongFile, path}));
  };
  if (RefusedLink(run, Verdict::Fail, "music.dat", path, lines::kGameSongFile)) return;
  // The order matters: a missing file has its other facts false as well, so testing Regular or
  // Readable first would report the wrong error.
  if (!file.Exists) return fail(kFileNotFound);
  if (!file.Regular) return fail(kAccessError);
  if (!file.Readable) return fail(kPermissionDenied);
  int64_t songs = 0;
  // Reading can still fail after the probe said the file is readable. The trapped error's own
  // number then goes into the finding, and the rest of the check goes on.
  try {
    songs = CountSongs(path);
  } catch (const platform::TrappedError& error) {
    return fail(error.Number);
  }
  // Both a file without records and one whose records are all blank end up here.
  if (songs == 0) {
    Add(run, Verdict::Fail, "music.dat",
        Absolute(run, path) +
            " holds no song: every caller is told \"There are no songs to play.\"; copy the "
            "song pack (build/music.dat) there or add songs with melodarc EDITOR");
    return;
  }
  Add(run, Verdict::Ok, "music.dat",
      Absolute(run, path) + ": " + std::to_string(songs) + (songs == 1 ? " song" : " songs"));
}

void CheckTitleScreen(CheckRun& run, const std::string& name, const std::string& for_whom) {
  const std::string path = platform::HostPath(run.D.Io.Paths, name, run.D.Io.Env);
  if (RefusedLink(run, Verdict::Fail, name, path, lines::kGameDisplay)) return;
  const PathFacts file = ProbePath(path);
  // A title screen that cannot be shown is only a warning, since the callers get a message in its
  // place. The text continues the item's name in the report, as in "ansi.mus is not in ...".
  if (!file.Exists || !file.Readable || file.Directory) {
    Add(run, Verdict::Warn, name,
        std::string(file.Exists ? "may not be read by user " + run.User : "is not") + " in " +
            run.WorkDir + ": " + for_whom +
            " see \"File not found!\" instead of the title screen; copy data/" + name + " there");
    return;
  }
  Add(run, Verdict::Ok, name, Absolute(run, path));
}

void CheckMonitorSocket(CheckRun& run) {
  // Either sign of a local call is enough, but the caller's LocalMode counts only when a drop file
  // was read.
  if (run.Markers.Local == 1 || (run.DropFileRead && run.D.Caller.LocalMode == 1)) {
    Add(run, Verdict::Ok, "monitor socket", "none: a local call listens for no monitor");
    return;
  }
  // Without a drop file the node is unknown, so node 1 serves as an example, and the text shown
  // says so.
  const int16_t node = run.DropFileRead ? run.D.Caller.NodeNumber : 1;
  const std::string path = monitor::MonitorSocketPath(run.D.Io.Env, node);
  const std::string shown =
      Absolute(run, path) + (run.DropFileRead ? "" : " (node 1 until the drop file says)");
  if (path.size() >= kSocketPathLimit) {
    Add(run, Verdict::Warn, "monitor socket",
        shown + " is longer than a socket path may be: the node plays without a monitor; "
                "give a shorter KARVEL_MONITOR");
    return;
  }
  // Creating a socket makes an entry in its directory, so the directory's permissions decide. As
  // with the other obstacles here, the result is a warning, because the game goes on without a
  // monitor.
  const PathFacts directory = ProbePath(DirectoryOf(path));
  if (!directory.Directory || !directory.Writable) {
    Add(run, Verdict::Warn, "monitor socket",
        "user " + run.User + " may not create " + shown +
            ": the node plays without a monitor; make the directory writable for that user or "
            "set KARVEL_MONITOR");
    return;
  }
  const PathFacts socket = ProbePath(path);
  // An existing socket is no obstacle and is only mentioned in the Ok text below; anything else
  // under that name is.
  if (socket.Exists && !socket.Socket) {
    Add(run, Verdict::Warn, "monitor socket",
        shown + " is a file that is no socket: the door leaves it alone and plays without a "
                "monitor; remove it");
    return;
  }
  Add(run, Verdict::Ok, "monitor socket",
      shown + (socket.Exists ? " (there now: a door on this node runs, or one that ended left "
                               "it; the next door replaces it)"
                             : ""));
}

}  // namespace

// Findings are appended in the order of these calls. No step depends on the result of an earlier
// one, so a failure in one does not keep the others from being checked.
void CheckFiles(CheckRun& run) {
  CheckModUser(run);
  CheckSongFile(run);
  CheckTitleScreen(run, "ansi.mus", "ANSI callers");
  CheckTitleScreen(run, "ascii.mus", "plain callers");
  CheckMonitorSocket(run);
  CheckResultFiles(run);
}

}  // namespace check
