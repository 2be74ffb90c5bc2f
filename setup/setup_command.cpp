// The I/O of the set-up: what is on disk read, the plan's steps done, the checks run.
#include "setup/setup_command.h"

#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "check/check.h"
#include "platform/descriptor.h"
#include "platform/shared_files.h"
#include "setup/bbs_side.h"
#include "setup/setup_plan.h"
#include "setup/setup_request.h"

namespace setup {

namespace {

// For a request that cannot be acted on: bad arguments or an owner that cannot be used. Failures
// after that point, in the files or the checks, return 1.
constexpr int kUsageStatus = 2;

void Say(int fd, const std::string& text) {
  if (!platform::WriteAll(fd, text)) {
    // Nobody reads it: the exit status still says how it went.
  }
}

std::string ErrnoText(int err) { return std::strerror(err); }

std::optional<std::string> ReadRegularFile(const std::string& path) {
  struct stat st {};
  // The type is tested before the open because opening something like a FIFO could block. An empty
  // file gives an empty string, which callers can tell from nullopt.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string LinkTarget(const std::string& path) {
  char buffer[PATH_MAX];
  const ssize_t got = ::readlink(path.c_str(), buffer, sizeof buffer);
  // readlink adds no terminating zero, so the string is built from the length it returned.
  return got < 0 ? std::string() : std::string(buffer, static_cast<size_t>(got));
}

// A directory is looked at through a symbolic link (a BBS tree often is one); anything
// else as it is, so that a link where a file belongs is never read or written through.
OnDisk Probe(const Entry& want) {
  const std::string& path = want.Path;
  struct stat st {};
  const bool follow = want.Type == EntryType::Directory;
  if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) {
    // A link whose target cannot be reached fails stat but not lstat. It is reported as a link,
    // not as a free path, because mkdir on that name would fail.
    if (follow && ::lstat(path.c_str(), &st) == 0) return {true, EntryType::Link, LinkTarget(path)};
    return {};
  }
  // The mask keeps the permission bits together with setuid, setgid and sticky, and drops the file
  // type bits.
  OnDisk now = {true, EntryType::Other, {}, st.st_mode & 07777u, st.st_uid, st.st_gid};
  if (S_ISDIR(st.st_mode)) {
    now.Type = EntryType::Directory;
  } else if (S_ISLNK(st.st_mode)) {
    now.Type = EntryType::Link;
    now.Content = LinkTarget(path);
  } else if (S_ISREG(st.st_mode)) {
    now.Type = EntryType::File;
    // A file that cannot be read is recorded with empty content, the same as an empty file.
    now.Content = ReadRegularFile(path).value_or(std::string());
  }
  return now;
}

// Files holds the numeric ids the system calls need; Name serves the messages and initgroups.
struct Owner {
  FileOwner Files;
  std::string Name;
};

// The owner of the files, or why there can be none.
std::optional<Owner> OwnerFor(const std::string& user, std::string& why) {
  Owner owner;
  owner.Files.Uid = ::geteuid();
  owner.Files.Gid = ::getegid();
  const struct passwd* me = ::getpwuid(owner.Files.Uid);
  // The name is copied at once, since the getpwnam call below may reuse the storage that me points
  // to. A user id without an account shows as its number.
  owner.Name = me ? me->pw_name : std::to_string(owner.Files.Uid);
  if (user.empty()) return owner;
  const struct passwd* pw = ::getpwnam(user.c_str());
  if (!pw) {
    why = "there is no user " + user + " on this machine";
    return std::nullopt;
  }
  // Another user's name is refused unless root runs the set-up; naming oneself passes, and then no
  // ownership has to change.
  if (owner.Files.Uid != 0 && pw->pw_uid != owner.Files.Uid) {
    why = "--user " + user + ": only root can give the files to another user; run setup as " +
          (user == "root" ? std::string("root") : "root (or as " + user + ")") +
          ", or leave --user out and the files are yours (" + owner.Name + ")";
    return std::nullopt;
  }
  // This must be read before the next line replaces Uid. For root naming a user with id 1000,
  // Change becomes true and Uid then becomes 1000; in the other order Change would be false.
  owner.Files.Change = owner.Files.Uid == 0;
  owner.Files.Uid = pw->pw_uid;
  owner.Files.Gid = pw->pw_gid;
  owner.Name = user;
  return owner;
}

// The owner and mode of an entry there now, set on it opened without following a link:
// a link put in its place meanwhile is refused, not followed. errno, 0 when done.
int SetOwnerAndMode(const Entry& e, const FileOwner& owner) {
  const int flags = e.Type == EntryType::Directory ? O_RDONLY | O_DIRECTORY : O_RDONLY;
  // O_NONBLOCK keeps the open from hanging if the entry turns out to be a FIFO, and for a
  // directory O_DIRECTORY makes anything else fail.
  const int fd = ::open(e.Path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = 0;
  // The owner is set before the mode because a change of owner can clear the setuid and setgid
  // bits.
  if (e.OwnedByUser && owner.Change && ::fchown(fd, owner.Uid, owner.Gid) != 0) err = errno;
  if (!err && ::fchmod(fd, e.Mode) != 0) err = errno;
  ::close(fd);
  return err;
}

int MakeDirectory(const Entry& e, const FileOwner& owner) {
  // The directory starts closed to everyone but its maker and gets its real mode afterwards
  // through fchmod, which the umask does not affect.
  if (::mkdir(e.Path.c_str(), 0700) != 0) return errno;
  return SetOwnerAndMode(e, owner);
}

// The file whole in a temporary name beside it, then linked in under its own name, which
// fails if anything has appeared there meanwhile: a file is never half written, never
// written over.
int MakeFile(const Entry& e, const FileOwner& owner) {
  // mkstemp writes the real name over the X characters, so the string must be modifiable. The
  // temporary lies in the target's own directory because a hard link cannot cross file systems.
  std::string temporary = e.Path + ".setup-XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return errno;
  // Holds the first failure: the later steps are then skipped, but the descriptor is still closed
  // and the temporary name still removed.
  int err = 0;
  if (!platform::WriteAll(fd, e.Content)) err = errno ? errno : EIO;
  if (!err && e.OwnedByUser && owner.Change && ::fchown(fd, owner.Uid, owner.Gid) != 0) err = errno;
  if (!err && ::fchmod(fd, e.Mode) != 0) err = errno;
  // The content is flushed before the file gets its real name, so that name does not appear ahead
  // of the data.
  if (!err && ::fsync(fd) != 0) err = errno;
  // close stands first in the condition so that it runs even after an earlier error.
  if (::close(fd) != 0 && !err) err = errno;
  // link fails when the name is taken, where rename would replace what is there. After success,
  // removing the temporary name leaves the file under its own.
  if (!err && ::link(temporary.c_str(), e.Path.c_str()) != 0) err = errno;
  ::unlink(temporary.c_str());
  return err;
}

int MakeEntry(const Entry& e, const FileOwner& owner) {
  switch (e.Type) {
    case EntryType::Directory:
      return MakeDirectory(e, owner);
    case EntryType::File:
      return MakeFile(e, owner);
    case EntryType::Link:
      // Like link, symlink refuses a name that is taken. A link gets no owner or mode of its own
      // here.
      return ::symlink(e.Content.c_str(), e.Path.c_str()) == 0 ? 0 : errno;
    case EntryType::Other:
      break;
  }
  return EINVAL;
}

// The node's check as the BBS's user would run it, in the door's directory: in a child,
// so that neither the directory nor the user of this process changes.
int CheckNode(const SetupRequest& r, const Owner& owner, int16_t node,
              const platform::Environment& env) {
  const std::vector<std::string> words = CallWords(node);
  std::string shown;
  for (const std::string& w : words) shown += " " + w;
  // Written before the fork, so that the heading comes ahead of what the child prints.
  Say(STDOUT_FILENO, "\nNode " + std::to_string(node) + ": melodarc check" + shown + ", as " +
                         owner.Name + " in " + r.Dir + "\n");
  const pid_t child = ::fork();
  if (child < 0) {
    Say(STDERR_FILENO, "setup: the check could not start: " + ErrnoText(errno) + "\n");
    return 1;
  }
  // The child leaves through _exit on each path; if it returned, it would carry on with RunSetup's
  // loop as a second process.
  if (child == 0) {
    const FileOwner& to = owner.Files;
    // The groups come first because setting them needs the root rights that setuid gives up.
    // Without Change the process already runs as the owner and nothing is switched.
    if (to.Change && (::setgid(to.Gid) != 0 || ::initgroups(owner.Name.c_str(), to.Gid) != 0 ||
                      ::setuid(to.Uid) != 0)) {
      Say(STDERR_FILENO, "setup: could not become " + owner.Name + ": " + ErrnoText(errno) + "\n");
      ::_exit(1);
    }
    // Entered only after the change of user, so a directory that user may not enter shows up as a
    // failed check.
    if (::chdir(r.Dir.c_str()) != 0) {
      Say(STDERR_FILENO, "setup: cannot enter " + r.Dir + ": " + ErrnoText(errno) + "\n");
      ::_exit(1);
    }
    ::_exit(check::RunCheck(words, env));
  }
  int status = 0;
  // A signal can interrupt the wait without the child having ended, so the wait is repeated.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal has no exit status and counts as failed.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

std::string WorkDir() {
  char buffer[PATH_MAX];
  return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("/");
}

}  // namespace

// Works in a fixed order: the request, the owner and the shared files are settled before the disk
// is changed, so an error in those leaves nothing half set up. Then the wanted entries are probed,
// the plan is carried out and reported, and the nodes are checked.
int RunSetup(const std::vector<std::string>& arguments, const platform::Environment& env) {
  const ParsedSetup parsed = ParseSetupArguments(arguments, WorkDir());
  if (!parsed.Request) {
    Say(STDERR_FILENO, "setup: " + parsed.Error + "\n" + SetupUsage());
    return kUsageStatus;
  }
  const SetupRequest& r = *parsed.Request;
  std::string why;
  const std::optional<Owner> owner = OwnerFor(r.User, why);
  if (!owner) {
    Say(STDERR_FILENO, "setup: " + why + "\n");
    return kUsageStatus;
  }
  const std::string program = platform::OwnProgramPath();
  const platform::SharedFiles files = platform::FindSharedFiles();
  SharedContents shared;
  const std::pair<const std::string*, std::string*> wanted_shared[] = {
      {&files.SongPack, &shared.MusicDat},
      {&files.AnsiTitle, &shared.AnsiMus},
      {&files.AsciiTitle, &shared.AsciiMus},
      {&files.RunScript, &shared.RunSh}};
  for (const auto& [path, into] : wanted_shared) {
    const std::optional<std::string> found = ReadRegularFile(*path);
    if (!found) {
      Say(STDERR_FILENO, "setup: the program's file " + *path +
                             " is missing or unreadable: install the program again\n");
      return 1;
    }
    *into = *found;
  }

  const std::vector<Entry> wanted = WantedEntries(r, shared, program);
  std::map<std::string, OnDisk> on_disk;
  // The state of all paths is taken before the first step runs, so the plan rests on the disk as
  // it was found.
  for (const Entry& e : wanted) on_disk[e.Path] = Probe(e);
  int status = 0;
  std::string report = "Setting up " + r.Dir + " for " + r.KindName + ", nodes " +
                       std::to_string(r.FirstNode) + " to " + std::to_string(r.LastNode) +
                       ", the files owned by " + owner->Name + ":\n";
  // A failed step sets the status to 1 but does not stop the steps after it, so one run reports
  // all the failures.
  for (const Step& step : PlanSetup(wanted, on_disk, owner->Files)) {
    switch (step.Do) {
      case Action::Create:
        if (const int err = MakeEntry(step.What, owner->Files); err != 0) {
          report += "FAILED     " + step.What.Path + ": " + ErrnoText(err) + "\n";
          status = 1;
        } else {
          report += "created    " + step.What.Path + "\n";
        }
        break;
      case Action::Unchanged:
        // Unchanged parent directories are left out of the report.
        if (step.What.Parent) break;
        report += "unchanged  " + step.What.Path + "\n";
        break;
      case Action::Adjust: {
        Entry what = step.What;
        // A directory already there keeps the mode Probe found, so only its owner can change: one
        // found at 0755 stays 0755 whatever mode was wanted. A file gets the wanted mode.
        if (what.Type == EntryType::Directory) what.Mode = on_disk[what.Path].Mode;
        if (const int err = SetOwnerAndMode(what, owner->Files); err != 0) {
          report += "FAILED     " + what.Path + ": " + ErrnoText(err) + "\n";
          status = 1;
        } else {
          char mode[8];
          std::snprintf(mode, sizeof mode, "%04o", what.Mode);
          report += "adjusted   " + what.Path + ": owner " +
                    (what.OwnedByUser ? owner->Name : std::string("kept")) + ", mode " + mode +
                    "\n";
        }
        break;
      }
      case Action::Kept:
        // An entry left alone is no failure: the status stays as it was.
        report += "left       " + step.What.Path + ": " + step.Why + "; not overwritten\n";
        break;
    }
  }
  if (r.Kind == BbsKind::Synchronet)
    report += "MODUSER.DAT goes into Synchronet's own node directories (" +
              NodePathsOf(r, r.FirstNode).ModUserDir + ", ...), where Synchronet reads it back.\n";
  report += "\nThe BBS's side of the set-up:\n" + BbsSideOf(r).WhereToPutIt;
  // The report goes out before the checks because they write straight to the output themselves and
  // would otherwise appear ahead of it.
  Say(STDOUT_FILENO, report);
  int failed = 0;
  // The checks run even after failed steps, and a failing node does not keep the next from being
  // checked.
  for (int16_t node = r.FirstNode; node <= r.LastNode; ++node)
    if (CheckNode(r, *owner, node, env) != 0) ++failed;
  if (failed) status = 1;
  // Failed checks take precedence in the closing message; failed files are named there only when
  // the checks went through, though either makes the status 1.
  Say(STDOUT_FILENO, failed
                         ? "\n" + std::to_string(failed) +
                               " of the nodes' checks failed: mend the lines marked FAIL above.\n"
                     : status ? std::string("\nNo node's check failed, but a file could not be "
                                            "made (FAILED above).\n")
                              : std::string("\nDone: no node's check failed.\n"));
  return status;
}

}  // namespace setup
