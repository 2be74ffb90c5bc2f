/*
 * Runs RunInteractiveShell with small scripts in place of a real shell and judges it by the files
 * they leave. ScriptShell writes such a script and names it in SHELL; the test then passes three
 * descriptors as the terminal, a signal mask and, in the last test, a stop descriptor. Checked are
 * the streams and descriptors the shell gets, the signals it sends back to this process, a shell
 * that cannot start, and one that is hung up early.
 */
#include "platform/interactive_shell.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/descriptor.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A "shell" that notes how it was started, then runs the rest of its script.
struct ScriptShell {
  // Dir has to stay the first member, because Notes is built from it during initialization.
  testing_support::TempDir Dir;
  std::string Notes = Dir / "notes";
  Environment Env;
  explicit ScriptShell(const std::string& then = "") {
    const std::string script = Dir / "shell";
    // The arguments are noted before the rest of the script runs, so the notes exist even if that
    // part is cut short.
    std::ofstream(script) << "#!/bin/sh\necho \"args $*\" > " << Notes << "\n" << then << "\n";
    chmod(script.c_str(), 0755);
    Env.Values["SHELL"] = script;
  }
};

sigset_t NothingBlocked() {
  sigset_t none;
  sigemptyset(&none);
  return none;
}

TEST(InteractiveShell, GetsTheTerminalAsItsStreamsAndNoOtherDescriptor) {
  int link[2];
  ASSERT_EQ(pipe(link), 0);  // without close-on-exec, as a handed-over link may be
  const OwnedFd link_read(link[0]), link_write(link[1]);
  // The shell replaces $$ with its own process id, so the script looks at the descriptors it holds
  // itself.
  const std::string fd_dir = "/proc/$$/fd/";
  ScriptShell shell("read line; echo \"read $line\"; echo err >&2; for fd in " +
                    std::to_string(link[0]) + " " + std::to_string(link[1]) + "; do [ -e " +
                    fd_dir + "$fd ] && echo \"has $fd\"; done; true");
  const std::string in_path = shell.Dir / "in", out_path = shell.Dir / "out";
  std::ofstream(in_path) << "typed\n";
  const OwnedFd in(open(in_path.c_str(), O_RDONLY));
  const OwnedFd out(open(out_path.c_str(), O_WRONLY | O_CREAT, 0600));
  // Output and errors share one descriptor and so one file offset, which keeps "read typed" and
  // "err" in order without overwriting each other.
  RunInteractiveShell(shell.Env, {in.Get(), out.Get(), out.Get()}, NothingBlocked());
  EXPECT_EQ(ReadAll(shell.Notes), "args -i\n");
  EXPECT_EQ(ReadAll(out_path), "read typed\nerr\n") << "nothing of the link's descriptors";
}

TEST(InteractiveShell, ACtrlCInTheShellIsNotThisProcesssSignal) {
  // $PPID is this test process. The script sends it the signals that a terminal would send to the
  // whole foreground group on Ctrl-C and Ctrl-\.
  ScriptShell shell("kill -INT $PPID; kill -QUIT $PPID");
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  sigset_t before;
  sigprocmask(SIG_BLOCK, &interrupt, &before);  // as the door has it, for its signalfd
  const OwnedFd null(open("/dev/null", O_RDWR));
  RunInteractiveShell(shell.Env, {null.Get(), null.Get(), null.Get()}, NothingBlocked());
  sigset_t pending;
  // Looked at while SIGINT is still blocked: a pending one would be delivered as soon as the old
  // mask is back and end the test program.
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGINT)) << "discarded, not left for the signalfd";
  sigprocmask(SIG_SETMASK, &before, nullptr);
  struct sigaction quit {};
  sigaction(SIGQUIT, nullptr, &quit);
  EXPECT_EQ(quit.sa_handler, SIG_DFL) << "the dispositions are back";
  // Shows that the script ran; without it the checks above would pass although no signal was ever
  // sent.
  EXPECT_NE(ReadAll(shell.Notes), "");
}

TEST(InteractiveShell, OneThatCannotStartIsSaidSo) {
  testing_support::TempDir dir;
  const std::string err_path = dir / "err";
  const OwnedFd err(open(err_path.c_str(), O_WRONLY | O_CREAT, 0600));
  const OwnedFd null(open("/dev/null", O_RDWR));
  Environment env;
  env.Values["SHELL"] = dir / "no-such-shell";
  // Only the third descriptor leads to the file, so the message must go to the error stream.
  RunInteractiveShell(env, {null.Get(), null.Get(), err.Get()}, NothingBlocked());
  EXPECT_EQ(ReadAll(err_path), "Cannot start " + (dir / "no-such-shell") + "\r\n");
}

// SIGHUP or SIGTERM from the BBS (the stop descriptor) while the shell runs: it is hung
// up as a terminal hang-up would, and killed when it ignores that. Either way it never
// reaches the end of its script, half a minute on.
TEST(InteractiveShell, TheStopDescriptorHangsTheShellUp) {
  // The second round ignores SIGHUP, so only the kill can end that shell.
  for (const std::string first : {"", "trap '' HUP; "}) {
    SCOPED_TRACE(first);
    testing_support::TempDir dir;
    const std::string pid_path = dir / "pid", sleeper_path = dir / "sleeper",
                      end_path = dir / "end";
    // The sleeper's id is written before the shell's own, so once the pid file has content both
    // can be read. Waiting for a background sleep lets the shell act on a signal at once.
    ScriptShell shell(first + "sleep 30 & echo $! > " + sleeper_path + "; echo $$ > " + pid_path +
                      "; wait $!; echo reached > " + end_path);
    int stop[2];
    ASSERT_EQ(pipe(stop), 0);
    const OwnedFd stop_read(stop[0]), stop_write(stop[1]);
    std::thread bbs([&] {  // signals once the shell runs
      // Polls for at most 500 times 10 ms, about 5 seconds, and then writes in any case, so the
      // test does not wait for ever on a shell that failed to start.
      for (int i = 0; i < 500 && ReadAll(pid_path).empty(); ++i) usleep(10000);
      [[maybe_unused]] const ssize_t n = write(stop_write.Get(), "s", 1);
    });
    const OwnedFd null(open("/dev/null", O_RDWR));
    RunInteractiveShell(shell.Env, {null.Get(), null.Get(), null.Get()}, NothingBlocked(),
                        stop_read.Get());
    bbs.join();
    // The sleep may outlive its shell and would otherwise run on for the rest of its 30 seconds.
    kill(static_cast<pid_t>(std::stol(ReadAll(sleeper_path))), SIGKILL);  // its own child
    EXPECT_EQ(ReadAll(end_path), "") << "hung up before the end of its script";
    const pid_t pid = static_cast<pid_t>(std::stol(ReadAll(pid_path)));
    // Signal 0 only asks whether the process exists. A dead child that nobody has waited for still
    // does, so this also requires that the shell was reaped.
    EXPECT_EQ(kill(pid, 0), -1) << "the shell is gone";
  }
}

}  // namespace
}  // namespace platform
