"""The sysop monitor: a headless node (the caller on its standard streams, no sysop
terminal) watched and taken over with `melodarc monitor` run in tmux, read back with
capture-pane; the caller's screen read through pyte."""

import os
import pwd
import select
import shutil
import signal
import stat
import subprocess
import tempfile
import time

import pytest

from harness import BINARY, Monitor
from support import game_files, to_wager_prompt, write_config, write_door_sys


class Tmux:
    """A private tmux server; each monitor runs in its own window."""

    def __init__(self, cwd):
        self.cwd = str(cwd)
        self.name = f"melodarc-monitor-{os.getpid()}"
        self.windows = 0

    def run(self, *args, check=True):
        return subprocess.run(["tmux", "-L", self.name] + list(args), check=check,
                              capture_output=True, text=True)

    def start(self, command, env=None):
        """Runs command in a new 80 x 26 window (the node's screen, and the monitor's row
        under it); returns the window's name. The command's exit status is shown after it
        ends."""
        self.windows += 1
        window = f"w{self.windows}"
        prefix = " ".join(f"{k}={v}" for k, v in (env or {}).items())
        line = f"{prefix} exec sh -c '{BINARY} {command}; echo EXIT=$?; sleep 60'"
        if self.windows == 1:
            self.run("new-session", "-d", "-s", "mon", "-n", window, "-x", "80", "-y", "26",
                     "-c", self.cwd, line)
        else:
            self.run("new-window", "-t", "mon", "-n", window, "-c", self.cwd, line)
        return window

    def lines(self, window):
        return self.run("capture-pane", "-p", "-t", f"mon:{window}").stdout.split("\n")

    def text(self, window):
        return "\n".join(self.lines(window))

    def wait(self, window, needle, timeout=10):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if needle in self.text(window):
                return self.lines(window)
            time.sleep(0.05)
        raise AssertionError(f"{needle!r} not in the monitor; it shows:\n{self.text(window)}")

    def keys(self, window, *keys):
        self.run("send-keys", "-t", f"mon:{window}", *keys)

    def monitor_pid(self, window):
        """The pid of the melodarc monitor process of the window (a child of sh)."""
        shell = int(self.run("list-panes", "-t", f"mon:{window}", "-F",
                             "#{pane_pid}").stdout.split()[0])
        with open(f"/proc/{shell}/task/{shell}/children") as f:
            return int(f.read().split()[0])

    def kill(self):
        self.run("kill-server", check=False)


@pytest.fixture
def node(tmp_path, door):
    """A node directory with the song file and a DOOR.SYS caller; start() runs the door
    as a stdio door ("/FD") with no sysop terminal."""
    game_files(tmp_path)
    write_door_sys(tmp_path / "DOOR.SYS")
    write_config(tmp_path / "node1.cfg", str(tmp_path / "DOOR.SYS"))

    def start(**kwargs):
        # A clock started just after a whole minute: the minutes left that the tests
        # read do not change under them.
        kwargs.setdefault("faketime", "@2026-12-22 10:00:05")
        d = door(["node1.cfg", "/FD", "*100"], caller="stdio", console=False, **kwargs)
        d.caller.wait_for("Press (ENTER) to Continue")
        return d

    start.path = tmp_path
    return start


@pytest.fixture
def tmux(tmp_path):
    t = Tmux(tmp_path)
    yield t
    t.kill()


def test_monitor_watches_and_takes_over_the_call(node, tmux):
    d = node()
    socket_path = node.path / "melodarc-node1.sock"
    assert stat.S_IMODE(os.stat(socket_path).st_mode) == 0o600
    w = tmux.start("monitor 1")
    lines = tmux.wait(w, "Waiting for input at row 23, column 53: Press (ENTER) to Continue")
    assert lines[23].startswith("1 (38400E) Jane Caller")
    assert lines[24].split()[-2:] == ["60", "10:00"]  # minutes left, the clock

    # Up arrow: five more minutes, shown at once.
    tmux.keys(w, "Up")
    tmux.wait(w, " 65 ")
    assert tmux.lines(w)[24].split()[-2] == "65"

    # F10: a chat in which both sides type.
    tmux.keys(w, "F10")
    tmux.wait(w, "Sysop CHAT active at")
    d.caller.wait_for("Sysop CHAT active at")
    tmux.keys(w, "-l", "hello from the sysop")
    tmux.keys(w, "Enter")
    d.caller.wait_for("hello from the sysop")
    d.type("hi from the caller\r")
    tmux.wait(w, "hi from the caller")
    tmux.keys(w, "Escape")
    tmux.wait(w, "Sysop CHAT ended at")
    d.caller.wait_for("Sysop CHAT ended at")
    d.type("\r")  # the chat's "press ENTER" before the screen comes back
    d.caller.wait_for("Press (ENTER) to Continue")
    tmux.wait(w, "Press (ENTER) to Continue")

    # Ctrl-] detaches; the call goes on.
    tmux.keys(w, "C-]")
    tmux.wait(w, "Detached from node 1; the call goes on.")
    assert "EXIT=0" in tmux.text(w)
    assert d.proc.poll() is None
    to_wager_prompt(d)
    assert os.path.exists(socket_path)

    # A new monitor sees where the call is now.
    w2 = tmux.start("monitor 1")
    tmux.wait(w2, "To BBS")


def test_f8_sends_the_caller_back_and_the_monitor_says_the_door_ended(node, tmux):
    d = node()
    w = tmux.start("monitor 1")
    tmux.wait(w, "Press (ENTER) to Continue")
    tmux.keys(w, "F8")
    d.caller.wait_for("Thank you for using", timeout=10)
    d.caller.wait_for("reloads", timeout=10)
    assert d.wait(10) == 0
    tmux.wait(w, "The door on node 1 has ended.")
    tmux.wait(w, "EXIT=0")
    assert not os.path.exists(node.path / "melodarc-node1.sock")
    # The drop file went back to the BBS with the call's figures.
    assert (node.path / "DOOR.SYS").read_bytes().count(b"\r\n") == 52


def test_second_monitor_is_refused(node, tmux):
    node()
    first = tmux.start("monitor 1")
    tmux.wait(first, "Press (ENTER) to Continue")
    second = tmux.start("monitor 1")
    tmux.wait(second, "Node 1 already has a monitor attached.")
    tmux.wait(second, "EXIT=1")
    tmux.keys(first, "Up")
    tmux.wait(first, " 65 ")  # the first one still works


@pytest.mark.skipif(os.geteuid() != 0, reason="needs root to run a second user")
def test_monitor_of_another_user_is_refused(node, tmp_path):
    # A directory the other user can reach, so that only the socket's mode and the
    # door's credential check stand in the way.
    shared = tempfile.mkdtemp(prefix="melodarc-mon-")
    try:
        os.chmod(shared, 0o755)
        binary = os.path.join(shared, "melodarc")
        shutil.copy(BINARY, binary)
        os.chmod(binary, 0o755)
        sock = os.path.join(shared, "node1.sock")
        node(env={"KARVEL_MONITOR": os.path.join(shared, "node%N.sock")})
        assert stat.S_IMODE(os.stat(sock).st_mode) == 0o600

        p_status, p_err = _nobody(binary, sock, shared)
        assert p_status == 1
        assert "Permission denied" in p_err

        os.chmod(sock, 0o666)  # loosened by hand: both ends still check who is at the other
        p_status, p_err = _nobody(binary, sock, shared)
        assert p_status == 1
        assert f"Refused: {sock} is held by another user's program." in p_err
        # A client that does not check is refused by the door.
        answer = subprocess.run(
            ["/usr/bin/python3", "-c",
             "import socket, sys; s = socket.socket(socket.AF_UNIX); s.connect(sys.argv[1]);"
             " s.sendall(b'A\\0\\0\\0\\0'); s.settimeout(5); sys.stdout.buffer.write(s.recv(4096))",
             sock], capture_output=True, timeout=10, user=65534, group=65534, extra_groups=[])
        assert answer.stdout[5:] == b"Node 1 belongs to another user: monitor refused.", answer
        assert answer.stdout[:1] == b"X"
    finally:
        shutil.rmtree(shared, ignore_errors=True)


def _nobody(binary, sock, cwd):
    """The monitor as another user, on a terminal of its own: (exit status, stderr)."""
    master, slave = os.openpty()
    try:
        p = subprocess.run([binary, "monitor", sock], cwd=cwd, stdin=slave, stdout=slave,
                           stderr=subprocess.PIPE, text=True, timeout=10, user=65534,
                           group=65534, extra_groups=[])
    finally:
        os.close(slave)
        os.close(master)
    return p.returncode, p.stderr


def test_killed_doors_socket_is_replaced_and_listed(node, tmux):
    first = node()
    sock = node.path / "melodarc-node1.sock"
    os.killpg(first.proc.pid, signal.SIGKILL)
    first.proc.wait()
    assert stat.S_ISSOCK(os.lstat(sock).st_mode)  # left behind by the killed door

    w = tmux.start("monitor 1")
    tmux.wait(w, "No door is running at melodarc-node1.sock")
    tmux.wait(w, "EXIT=1")

    node()  # the next door on node 1
    assert stat.S_IMODE(os.stat(sock).st_mode) == 0o600
    listing = subprocess.run([BINARY, "monitor"], cwd=node.path, capture_output=True,
                             text=True, timeout=10)
    assert listing.returncode == 0
    rows = [l for l in listing.stdout.splitlines() if l.strip().startswith("1 ")]
    assert len(rows) == 1 and "Jane Caller" in rows[0] and "60 minutes left" in rows[0], listing.stdout
    w2 = tmux.start("monitor 1")
    tmux.wait(w2, "Press (ENTER) to Continue")


def test_monitor_of_a_node_whose_caller_hangs_up(node, tmux):
    d = node()
    w = tmux.start("monitor 1")
    tmux.wait(w, "Press (ENTER) to Continue")
    d.hang_up()
    assert d.wait(10) == 0
    tmux.wait(w, "The door on node 1 has ended.")
    tmux.wait(w, "EXIT=0")


SENDS = {1, 20, 44, 46}  # write, writev, sendto, sendmsg (x86-64)


def sends_waited(d):
    """What the door sleeps in if it waits to send on a socket (the caller here is a
    pty, so a socket is a monitor's): a blocked send to one, or a poll() for room on
    one; None otherwise."""
    try:
        with open(f"/proc/{d.proc.pid}/syscall") as f:
            call = f.read().split()
        if call and call[0] not in ("running", "-1") and int(call[0]) in SENDS:
            fds = [int(call[1], 16)]
        else:
            fds = [fd for fd, events in d.sleeping_in_poll() or [] if events & select.POLLOUT]
        stalled = [fd for fd in fds
                   if os.readlink(f"/proc/{d.proc.pid}/fd/{fd}").startswith("socket:")]
    except (OSError, ValueError, IndexError):
        return None
    return (call[0], stalled) if stalled else None


def echoes_without_waiting(d, text):
    """Each key the caller types is echoed, the door never seen asleep waiting to send
    to a monitor from the key to its echo."""
    __tracebackhide__ = True
    for ch in text:
        mark = d.caller.mark()
        d.type(ch)
        deadline = time.monotonic() + 10  # a give-up for an echo that never comes
        while ch.encode() not in d.caller.since(mark):
            assert time.monotonic() < deadline, f"no echo of {ch!r}"
            seen = sends_waited(d)
            assert seen is None, f"the door waits to send to a monitor at {ch!r}: {seen}"
            time.sleep(0.0005)


def dropped(path, timeout=10):
    """Waits until the door has dropped its monitor: an attach is answered with the
    node's facts, not refused (the connection is closed again at once)."""
    deadline = time.monotonic() + timeout
    while True:
        probe = Monitor(str(path))
        with probe.lock:
            while probe.facts is None and probe.ended is None:
                probe.lock.wait(1.0)
            taken = probe.facts is not None
        probe.close()
        if taken:
            return
        assert time.monotonic() < deadline, "the door kept its stopped monitor"
        time.sleep(0.05)


def test_stopped_monitor_does_not_slow_the_caller_and_is_dropped(node, tmux):
    d = node()
    w = tmux.start("monitor 1")
    tmux.wait(w, "Press (ENTER) to Continue")
    to_wager_prompt(d)
    tmux.wait(w, "To BBS")
    echoes_without_waiting(d, "1234567890" * 2)
    pid = tmux.monitor_pid(w)
    os.kill(pid, signal.SIGSTOP)
    try:
        # The caller's screens keep going to a monitor that reads nothing, until its
        # buffers are full and beyond: the door never waits for it to take more (the
        # benchmark, bench/bench_monitor.py, measures what it costs).
        for _ in range(6):
            echoes_without_waiting(d, "9876543210" * 3)
            d.type("\b" * 30)
        dropped(node.path / "melodarc-node1.sock")  # after its bytes waited three seconds
        echoes_without_waiting(d, "abcdefghij")
    finally:
        os.kill(pid, signal.SIGCONT)
    tmux.wait(w, "closed the monitor connection", timeout=10)
    tmux.wait(w, "EXIT=1")
    assert d.proc.poll() is None
    w2 = tmux.start("monitor 1")  # the node takes a monitor again
    tmux.wait(w2, "To BBS")


def test_f5_runs_the_shell_in_the_monitors_terminal(node, tmux):
    d = node()
    w = tmux.start("monitor 1", env={"SHELL": "/bin/sh", "PS1": "mon$ "})
    tmux.wait(w, "Press (ENTER) to Continue")
    tmux.keys(w, "F5")
    d.caller.wait_for("Sysop has exited to DOS ...")
    tmux.wait(w, "the caller waits")
    tmux.keys(w, "-l", "echo shell-ran-$((6*7)) as $(id -un)")
    tmux.keys(w, "Enter")
    tmux.wait(w, f"shell-ran-42 as {pwd.getpwuid(os.getuid()).pw_name}")
    mark = d.caller.mark()
    d.type("zz")  # the caller cannot reach the shell: a command typed after it runs alone
    tmux.keys(w, "-l", "echo after-$((2*3))")
    tmux.keys(w, "Enter")
    tmux.wait(w, "after-6")
    assert "zz" not in tmux.text(w)
    tmux.keys(w, "-l", "exit")
    tmux.keys(w, "Enter")
    d.caller.wait_for("I'm back. Thanks for waiting!")
    tmux.wait(w, "I'm back. Thanks for waiting!")
    assert d.proc.poll() is None
    assert b"shell-ran" not in d.caller.since(mark)


def test_listing_and_attaching_never_hold_up_the_callers_keys(node, tmux):
    d = node()
    to_wager_prompt(d)
    # A door that counted the monitor's traffic as idle wake-ups would stop watching the
    # caller until its next watch, which the standing clock never brings: no echo.
    for digit in "12345":
        listing = subprocess.run([BINARY, "monitor"], cwd=node.path, capture_output=True,
                                 text=True, timeout=10)
        assert "Jane Caller" in listing.stdout
        echoes_without_waiting(d, digit)
    w = tmux.start("monitor 1")
    tmux.wait(w, "To BBS")
    echoes_without_waiting(d, "6")


def test_caller_hanging_up_during_the_monitors_shell(node, tmux):
    d = node()
    w = tmux.start("monitor 1", env={"SHELL": "/bin/sh", "PS1": "mon$ "})
    tmux.wait(w, "Press (ENTER) to Continue")
    tmux.keys(w, "F5")
    tmux.wait(w, "the caller waits")
    d.hang_up()
    assert d.wait(10) == 0  # acted on at once, the shell still running
    assert (node.path / "DOOR.SYS").read_bytes().count(b"\r\n") == 52
    assert not os.path.exists(node.path / "melodarc-node1.sock")
    tmux.keys(w, "-l", "echo still-here")
    tmux.keys(w, "Enter")
    tmux.wait(w, "still-here")
    tmux.keys(w, "-l", "exit")
    tmux.keys(w, "Enter")
    tmux.wait(w, "The door on node 1 has ended.")
    tmux.wait(w, "EXIT=0")


DISPLAY_OFF = "the local display is off. Nothing of the call is shown here."


def test_f9_switches_the_local_display_as_on_a_sysop_terminal(node, tmux):
    d = node()
    w = tmux.start("monitor 1")
    tmux.wait(w, "Press (ENTER) to Continue")
    tmux.keys(w, "F9")
    lines = tmux.wait(w, DISPLAY_OFF)
    # Nothing of the call; the monitor's own note on its status rows says why.
    assert "".join(lines[:23]).strip() == "", tmux.text(w)
    assert lines[23].strip() == "Node 1: " + DISPLAY_OFF
    assert "F9 turns it back on." in lines[24]
    to_wager_prompt(d)
    # The monitor has had all the door sent up to its wait at the prompt: where, not what.
    lines = tmux.wait(w, "Waiting for input at row 2, column 37")
    assert lines[25].rstrip() == " Waiting for input at row 2, column 37"
    assert "To BBS" not in tmux.text(w)

    # Attached while the display is off: the same blank screen and note.
    tmux.keys(w, "C-]")
    tmux.wait(w, "Detached from node 1")
    w2 = tmux.start("monitor 1")
    lines = tmux.wait(w2, DISPLAY_OFF)
    assert "".join(lines[:23]).strip() == ""

    # F9 again: the screen the caller has now, drawn whole, and the status bar.
    tmux.keys(w2, "F9")
    lines = tmux.wait(w2, "Jane Caller")
    assert lines[23].startswith("1 (38400E) Jane Caller")
    assert DISPLAY_OFF not in tmux.text(w2)
    assert "To BBS" in d.caller.text()  # the caller never saw the switch
    assert [l.rstrip() for l in lines[:23]] == [d.caller.row(n).rstrip() for n in range(1, 24)]
