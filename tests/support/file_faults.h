// What the file tests need of the machine: a small disk that fills up, a file-size
// limit that makes a write stop part way, and a body run as another user.
#pragma once
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

namespace testing_support {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

// Runs body in a child process as uid and gid (no other groups); what it returns, or
// -1 when the child could not become that user or did not end normally. Root only.
inline int RunAs(uid_t uid, gid_t gid, const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 ||
        setresuid(uid, uid, uid) != 0)
      _exit(255);
    _exit(body() & 0xFF);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

// A tmpfs of a few 4 KiB pages at path (an existing directory), in a mount namespace of
// this test process alone, so nothing is left mounted whatever happens to the test.
struct SmallDisk {
  std::string Path;
  std::string Why;  // why it could not be mounted (the test is then skipped)
  bool Mounted = false;

  SmallDisk(const std::string& path, int pages) : Path(path) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      Why = std::string("no mount namespace of its own: ") + std::strerror(errno);
      return;
    }
    const std::string size = "size=" + std::to_string(pages * 4) + "k,mode=0755";
    if (mount("tmpfs", path.c_str(), "tmpfs", 0, size.c_str()) != 0) {
      Why = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
      return;
    }
    Mounted = true;
  }
  ~SmallDisk() {
    if (Mounted) umount2(Path.c_str(), MNT_DETACH);
  }
  // Every free byte taken by one filler file.
  void Fill() const {
    std::ofstream filler(Path + "/filler", std::ios::binary);
    const std::string block(512, '\0');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush())
      ;
  }
  void Free() const { unlink((Path + "/filler").c_str()); }
};

// While it lives, a write past limit bytes of any file stops there and then fails with
// EFBIG (SIGXFSZ ignored): a write cut part way, even for root.
struct FileSizeLimit {
  rlimit Saved{};
  explicit FileSizeLimit(rlim_t limit) {
    getrlimit(RLIMIT_FSIZE, &Saved);
    rlimit small = Saved;
    small.rlim_cur = limit;
    signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &Saved);
    signal(SIGXFSZ, SIG_DFL);
  }
};

}  // namespace testing_support
