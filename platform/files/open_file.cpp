#include "platform/files/open_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <string_view>

#include "platform/exits.h"
#include "platform/files/files.h"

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

bool MayBeFollowed(const struct stat& link) { return link.st_uid == geteuid() || link.st_uid == 0; }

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

}  // namespace

PathEnd ResolveForWriting(const std::string& host_path) {
  if (host_path.empty()) Fail(ENOENT, host_path);
  PathEnd at{OpenDirectoryOf(host_path, host_path), "."};
  std::deque<std::string> parts = PartsOf(host_path);
  int links = 0;
  while (!parts.empty()) {
    std::string part = std::move(parts.front());
    parts.pop_front();
    // O_PATH | O_NOFOLLOW: the entry itself, a link not followed, a FIFO not opened.
    OwnedFd entry(openat(at.Dir.Get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!entry.IsOpen()) {
      if (errno == ENOENT && parts.empty()) return {std::move(at.Dir), std::move(part)};
      Fail(errno, host_path);
    }
    struct stat st {};
    StatOrFail(entry.Get(), st, host_path);
    if (S_ISLNK(st.st_mode)) {
      if (!MayBeFollowed(st)) Fail(EACCES, host_path);
      if (++links > kMostLinks) Fail(ELOOP, host_path);
      const std::string target = LinkTarget(entry, host_path);
      if (!target.empty() && target.front() == '/') at.Dir = OpenDirectoryOf(target, host_path);
      std::deque<std::string> more = PartsOf(target);
      parts.insert(parts.begin(), more.begin(), more.end());
      at.Name.assign(1, '.');  // a link to "/" or "." ends in its directory
      continue;
    }
    if (parts.empty()) return {std::move(at.Dir), std::move(part)};
    if (!S_ISDIR(st.st_mode)) Fail(ENOTDIR, host_path);
    at.Dir = std::move(entry);
  }
  return at;
}

OwnedFd OpenAtEnd(const PathEnd& end, int flags, mode_t mode, const std::string& host_path) {
  struct stat st {};
  if (fstatat(end.Dir.Get(), end.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISLNK(st.st_mode)) RefuseAllButRegular(st, host_path);
  } else if (errno != ENOENT) {
    Fail(errno, host_path);
  }
  // A link or a FIFO put there since is refused here: O_NOFOLLOW, O_NONBLOCK, fstat.
  int fd;
  do
    fd = openat(end.Dir.Get(), end.Name.c_str(),
                flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) Fail(errno == ELOOP ? EACCES : errno, host_path);
  OwnedFd file(fd);
  StatOrFail(file.Get(), st, host_path);
  RefuseAllButRegular(st, host_path);
  ClearNonBlocking(file, host_path);
  return file;
}

OwnedFd OpenForWriting(const std::string& host_path, int flags, mode_t mode) {
  return OpenAtEnd(ResolveForWriting(host_path), flags, mode, host_path);
}

OwnedFd OpenForReading(const std::string& host_path) {
  if (host_path.empty()) Fail(ENOENT, host_path);
  // Looked at before it is opened: opening a device may already do something.
  struct stat st {};
  if (stat(host_path.c_str(), &st) != 0) Fail(errno, host_path);
  RefuseAllButRegular(st, host_path);
  int fd;
  do fd = open(host_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) Fail(errno, host_path);
  OwnedFd file(fd);
  StatOrFail(file.Get(), st, host_path);
  RefuseAllButRegular(st, host_path);
  ClearNonBlocking(file, host_path);
  return file;
}

void RequireRegularFile(const std::string& host_path) {
  struct stat st {};
  if (!host_path.empty() && stat(host_path.c_str(), &st) == 0) RefuseAllButRegular(st, host_path);
}

}  // namespace platform
