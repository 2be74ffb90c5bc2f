#include "platform/files/open_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <string_view>

#include "platform/error_numbers.h"
#include "platform/exits.h"
#include "platform/files/files.h"
#include "platform/files/link_rule.h"

namespace platform {

namespace {

constexpr int kMostLinks = 40;  // as many as the kernel follows in one path

[[noreturn]] void Fail(int err, const std::string& host_path) {
  FileErrorTrap(ErrorNumberFromErrno(err, host_path), host_path);
}

// The parts of a path between its slashes; empty parts and "." say nothing.
std::deque<std::string> PartsOf(std::string_view path) {
  std::deque<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = end + 1;
  }
  return parts;
}

OwnedFd OpenDirectoryOf(std::string_view path, const std::string& host_path) {
  const char* start = !path.empty() && path.front() == '/' ? "/" : ".";
  OwnedFd dir(open(start, O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!dir.IsOpen()) Fail(errno, host_path);
  return dir;
}

std::string LinkTarget(const OwnedFd& link, const std::string& host_path) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t n = readlinkat(link.Get(), "", target.data(), target.size());
    if (n < 0) Fail(errno, host_path);
    if (static_cast<size_t>(n) < target.size()) {
      target.resize(static_cast<size_t>(n));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

void StatOrFail(int fd, struct stat& st, const std::string& host_path) {
  if (fstat(fd, &st) != 0) Fail(errno, host_path);
}

void ClearNonBlocking(const OwnedFd& fd, const std::string& host_path) {
  const int flags = fcntl(fd.Get(), F_GETFL);
  if (flags < 0 || fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) Fail(errno, host_path);
}

// A directory, a FIFO, a device or a socket: 75 either way (EISDIR, ENXIO).
void RefuseAllButRegular(const struct stat& st, const std::string& host_path) {
  if (S_ISREG(st.st_mode)) return;
  Fail(S_ISDIR(st.st_mode) ? EISDIR : ENXIO, host_path);
}

std::string Joined(const std::string& dir, const std::string& part) {
  if (dir.empty()) return part;
  return dir.back() == '/' ? dir + part : dir + '/' + part;
}

}  // namespace

PathEnd ResolvePathEnd(const std::string& host_path) {
  if (host_path.empty()) Fail(ENOENT, host_path);
  if (host_path.size() >= PATH_MAX) Fail(ENAMETOOLONG, host_path);
  PathEnd at{OpenDirectoryOf(host_path, host_path), ".", false, {}};
  // The directory at.Dir: its path as walked (for the sysop's message) and its facts,
  // known once it was looked at as a part (a start at "/" or "." is looked at when a
  // link in it needs them).
  std::string walked = host_path.front() == '/' ? "/" : "";
  struct stat dir_facts {};
  bool dir_known = false;
  std::deque<std::string> parts = PartsOf(host_path);
  int links = 0;
  while (!parts.empty()) {
    std::string part = std::move(parts.front());
    parts.pop_front();
    // O_PATH | O_NOFOLLOW: the entry itself, a link not followed, a FIFO not opened.
    OwnedFd entry(openat(at.Dir.Get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!entry.IsOpen()) {
      if (errno == ENOENT && parts.empty()) {
        at.Name = std::move(part);
        return at;
      }
      Fail(errno, host_path);
    }
    struct stat st {};
    StatOrFail(entry.Get(), st, host_path);
    if (S_ISLNK(st.st_mode)) {
      if (!dir_known) StatOrFail(at.Dir.Get(), dir_facts, host_path);
      dir_known = true;
      const LinkFacts facts{st.st_uid, dir_facts.st_uid, dir_facts.st_mode};
      if (!LinkMayBeFollowed(facts, geteuid()))
        throw TrappedError{kPermissionDenied, 0, host_path, Joined(walked, part)};
      if (++links > kMostLinks) Fail(ELOOP, host_path);
      const std::string target = LinkTarget(entry, host_path);
      if (!target.empty() && target.front() == '/') {
        at.Dir = OpenDirectoryOf(target, host_path);
        walked.assign(1, '/');
        dir_known = false;
      }
      std::deque<std::string> more = PartsOf(target);
      parts.insert(parts.begin(), more.begin(), more.end());
      at.Name.assign(1, '.');  // a link to "/" or "." ends in its directory
      continue;
    }
    if (parts.empty()) {
      at.Name = std::move(part);
      at.Exists = true;
      at.Facts = st;
      return at;
    }
    if (!S_ISDIR(st.st_mode)) Fail(ENOTDIR, host_path);
    at.Dir = std::move(entry);
    walked = Joined(walked, part);
    dir_facts = st;
    dir_known = true;
  }
  // The path ends in a directory ("/", ".", a link to one).
  if (!dir_known) StatOrFail(at.Dir.Get(), dir_facts, host_path);
  at.Exists = true;
  at.Facts = dir_facts;
  return at;
}

OwnedFd OpenAtEnd(const PathEnd& end, int flags, mode_t mode, const std::string& host_path) {
  // Looked at before it is opened: opening a device may already do something.
  if (end.Exists) RefuseAllButRegular(end.Facts, host_path);
  // A link or a FIFO put there since is refused here: O_NOFOLLOW, O_NONBLOCK, fstat.
  int fd;
  do
    fd = openat(end.Dir.Get(), end.Name.c_str(),
                flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) Fail(errno == ELOOP ? EACCES : errno, host_path);
  OwnedFd file(fd);
  struct stat st {};
  StatOrFail(file.Get(), st, host_path);
  RefuseAllButRegular(st, host_path);
  ClearNonBlocking(file, host_path);
  return file;
}

OwnedFd OpenFile(const std::string& host_path, int flags, mode_t mode) {
  return OpenAtEnd(ResolvePathEnd(host_path), flags, mode, host_path);
}

void RequireRegularFile(const std::string& host_path) {
  if (host_path.empty()) return;
  PathEnd end;
  try {
    end = ResolvePathEnd(host_path);
  } catch (const TrappedError& error) {
    // A directory of the path missing: it names nothing, which the reader tells itself.
    if (error.Link.empty() && (error.Number == kPathNotFound || error.Number == kFileNotFound))
      return;
    throw;
  }
  if (end.Exists) RefuseAllButRegular(end.Facts, host_path);
}

void RequireWritable(const std::string& host_path) {
  const PathEnd end = ResolvePathEnd(host_path);
  if (!end.Exists) return;
  RefuseAllButRegular(end.Facts, host_path);
  if (faccessat(end.Dir.Get(), end.Name.c_str(), W_OK, AT_EACCESS) != 0)
    Fail(errno == EROFS ? EACCES : errno, host_path);
}

std::string RefusedLinkOn(const std::string& host_path) {
  try {
    ResolvePathEnd(host_path);
  } catch (const TrappedError& error) {
    return error.Link;
  }
  return {};
}

}  // namespace platform
