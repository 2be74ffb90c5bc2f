"""No wait of the door stops watching the caller, the BBS's signals and the sysop:
telnet commands that carry no character and a sysop terminal that died never delay
the caller's keys; a caller who stops reading, a sysop terminal that stops reading, a
pause, the error screen and the sysop's shell never hold the door past SIGTERM, SIGHUP
or the sysop's F8. The door ends with none of its wait left to run (no sleep with a
time-out after the end came, /proc says) and the drop file goes back.

The fake clock stands still: no watch of the door comes due, and a door waiting at the
wager prompt sleeps the better part of a minute unless something wakes it. What wakes it
is counted through its monitor, one Waiting frame for each sleep of its input loop."""

import os
import re
import signal
import socket
import subprocess
import time

import pytest

from harness import BINARY, KEYS, Side, set_winsize
from support import (FIRST_PROMPT, IAC, NOW, SB, SE, SIGNALS, WAGER_PROMPT, ends_at_once,
                     expected_door_sys, jump_to, node_dir, start, to_wager_prompt, wait_ended,
                     written_back)

NOP = bytes([IAC, 241])
NAWS = bytes([IAC, SB, 31, 0, 100, 0, 40, IAC, SE])  # a window resized to 100 x 40

def woken_once_by(d, before, sent, echo=None):
    """The caller sends bytes at the door's sleep before; returns the door's next sleep,
    which must follow the one wake-up those bytes made: every byte of them read, no other
    sleep between, and the reply's row then grown by echo, or unchanged."""
    __tracebackhide__ = True
    d.type(sent)
    after = d.wait_input(after=before)
    assert after.sleeps == before.sleeps + 1, (before, after)
    assert after.caller_read == before.caller_read + len(sent), (before, after)
    if echo is None:
        assert after.line == before.line, (before, after)
    else:
        assert after.line.endswith(echo) and after.line != before.line, (before, after)
    return after


def telnet_caller(door, tmp):
    """A DOOR.SYS caller on a telnet socket, at the wager prompt."""
    d = door(["door.cfg", "*100", "/FD"], cwd=tmp, caller="socket", faketime=NOW,
             link_env=False,
             before_start=lambda dd: dd.env.update(KARVEL_LINK="telnet:%d" % dd.socket_fd))
    to_wager_prompt(d)
    return d


# --- waits that bring no character


@pytest.mark.parametrize("command", [NOP, NAWS], ids=["nop", "window-size"])
def test_telnet_commands_without_a_character_never_delay_the_next_key(door, tmp_path, command):
    # Two wake-ups that bring nothing, then a key: the door sleeps again after each
    # command, and the key wakes it and is echoed in that same pass, no other wake-up
    # between (a key it missed would wait for a wake-up of its own, most of a minute on).
    tmp = node_dir(tmp_path)
    d = telnet_caller(door, tmp)
    at = d.wait_input(WAGER_PROMPT)
    for char in "12345":
        for _ in range(2):
            at = woken_once_by(d, at, command)
        at = woken_once_by(d, at, char, echo=char)
    d.type(command + command)
    d.hang_up()
    wait_ended(d)  # at once: the door would not wake for a minute by itself
    assert written_back(tmp) == expected_door_sys()


def test_a_sysop_terminal_that_died_never_delays_the_caller(door, tmp_path):
    # A terminal readable for ever with nothing in it would wake every sleep at once: the
    # door notices it is gone and no longer waits on it, so each key is one wake-up.
    tmp = node_dir(tmp_path)
    d = start(door, tmp)
    to_wager_prompt(d)
    at = d.wait_input(WAGER_PROMPT)
    d.console.close()
    at = d.wait_input(after=at)
    for char in "12345":
        at = woken_once_by(d, at, char, echo=char)
    d.type("\b" * 5 + "5\r")
    d.wait_input("ANSWER :")
    d.hang_up()
    wait_ended(d)  # at once: the door would not wake for a minute by itself
    assert written_back(tmp) == expected_door_sys()


# --- a caller who stops reading


def small_send_buffer(d):
    """The door's end of the socket holds a few kilobytes: a caller who stops reading
    fills it at once."""
    d._theirs.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 4096)


def stalled_caller(door, tmp, caller, **kwargs):
    """A caller at the wager prompt who stops reading and types on: the echoes fill the
    buffers, and the door waits for room to send."""
    if caller == "socket":
        d = door(["door.cfg", "*100", "/FD"], cwd=tmp, caller="socket", faketime=NOW,
                 before_start=small_send_buffer, **kwargs)
    else:
        d = start(door, tmp, **kwargs)
    to_wager_prompt(d)
    d.wait_input(WAGER_PROMPT)
    d.caller.stop_reading()
    d.type(b"x" * 2000)  # some 44 KB of echo, far beyond what the buffers hold
    d.waiting_to_send()
    return d


def sigterm(d):
    os.kill(d.proc.pid, signal.SIGTERM)


def sighup(d):
    os.kill(d.proc.pid, signal.SIGHUP)


def f8(d):
    d.key(KEYS["f8"])


@pytest.mark.parametrize("caller,end", [
    ("socket", sigterm), ("socket", sighup), ("socket", f8),
    ("pty", sigterm), ("pty", f8),
], ids=["socket-sigterm", "socket-sighup", "socket-f8", "pty-sigterm", "pty-f8"])
def test_a_caller_who_stops_reading_never_holds_the_door(door, tmp_path, caller, end):
    tmp = node_dir(tmp_path)
    d = stalled_caller(door, tmp, caller)
    assert d.proc.poll() is None
    ends_at_once(d, lambda: end(d), watching=None if end is f8 else SIGNALS)
    assert written_back(tmp) == expected_door_sys()
    if end is f8:
        # F8 ends the call as F8 does: the goodbye goes to the sysop's screen; what
        # the caller could not take is dropped.
        d.console.wait_for("Please wait while Test BBS reloads.")
    else:
        d.console.wait_for("Carrier lost ... Loading Test BBS")


def test_sysop_keys_typed_before_f8_in_a_stalled_send_count(door, tmp_path):
    tmp = node_dir(tmp_path)
    d = stalled_caller(door, tmp, "pty")
    for key in ("up", "up", "left"):
        d.key(KEYS[key])
    ends_at_once(d, lambda: f8(d))
    # Line 15 the security level, line 19 the minutes left: the keys before F8 applied.
    assert written_back(tmp) == expected_door_sys(l15="29", l19="70")


def monitor_on_a_pty(path):
    """`melodarc monitor PATH` on a terminal of its own; returns (process, its screen)."""
    master, slave = os.openpty()
    set_winsize(slave)
    proc = subprocess.Popen([BINARY, "monitor", str(path)], stdin=slave, stdout=slave,
                            stderr=subprocess.DEVNULL, start_new_session=True,
                            env=dict(os.environ, TERM="xterm"))
    os.close(slave)
    return proc, Side(master, "utf-8", music_aware=False)


def test_f8_at_a_monitor_while_the_caller_stops_reading(door, tmp_path):
    tmp = node_dir(tmp_path)
    d = door(["door.cfg", "/FD", "*100"], cwd=tmp, caller="stdio", console=False,
             faketime=NOW)
    to_wager_prompt(d)
    proc, screen = monitor_on_a_pty(tmp / "melodarc-node1.sock")
    try:
        screen.wait_for(WAGER_PROMPT)
        d.caller.stop_reading()
        d.type(b"x" * 2000)
        d.waiting_to_send()
        ends_at_once(d, lambda: screen.send(KEYS["f8"]))
        assert written_back(tmp) == expected_door_sys()
    finally:
        if proc.poll() is None:
            proc.kill()
        proc.wait()
        screen.close()


# --- the door's other waits


def test_a_sysop_terminal_that_stops_reading_never_holds_the_door(door, tmp_path):
    tmp = node_dir(tmp_path)
    d = start(door, tmp)
    to_wager_prompt(d)
    d.wait_input(WAGER_PROMPT)
    d.console.stop_reading()
    # Each echo is drawn on the sysop's terminal too, until it takes nothing more.
    d.type((b"x" * 50 + b"\b" * 50) * 40)
    d.waiting_to_send(to="terminal")
    # The caller is still served, if not at full speed while the terminal is given up on.
    seen = d.caller.mark()
    d.type("7")
    deadline = time.monotonic() + 5
    while b"7" not in d.caller.since(seen):
        assert time.monotonic() < deadline, "the caller is no longer served"
        time.sleep(0.01)
    ends_at_once(d, lambda: sigterm(d), watching=SIGNALS)
    assert written_back(tmp) == expected_door_sys()


def keyboard_timeout(door, tmp):
    """The keyboard time-out's message and its three-second pause."""
    d = start(door, node_dir(tmp, lines={19: "999"}), faketime="@2026-12-22 10:00:00")
    d.caller.wait_for(FIRST_PROMPT)
    jump_to(d, "2026-12-22 14:10:02")
    d.caller.wait_for("Keyboard timeout after", timeout=5)
    return d


def ansi_detection(door, tmp):
    """The ANSI probe of a terminal that never answers (two tries of two seconds)."""
    d = start(door, node_dir(tmp), answer_cpr=False)
    d.caller.wait_for(b"\x1b[6n", on_screen=False)
    return d


def missing_drop_file(door, tmp):
    """The "Error reading System File!!" pause and the trap screen's."""
    d = start(door, node_dir(tmp, door_sys=False))
    d.console.wait_for("Error reading System File!!")
    return d


def sysop_shell(door, tmp):
    """The sysop's shell (F5) on the sysop's terminal."""
    d = start(door, node_dir(tmp), env={"SHELL": "/bin/sh"})
    to_wager_prompt(d)
    d.key(KEYS["f5"])
    d.caller.wait_for("Sysop has exited to DOS ...")
    d.key(b"echo $$ > shell.pid\r")
    deadline = time.monotonic() + 5
    while not (tmp / "shell.pid").exists() or not (tmp / "shell.pid").read_text().strip():
        assert time.monotonic() < deadline, "the shell did not start"
        time.sleep(0.05)
    return d


def shell_gone(tmp):
    pid = int((tmp / "shell.pid").read_text())
    deadline = time.monotonic() + 2
    while time.monotonic() < deadline:
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            return True
        time.sleep(0.05)
    return False


@pytest.mark.parametrize("wait,end", [
    (keyboard_timeout, sigterm), (ansi_detection, sigterm), (missing_drop_file, sigterm),
    (sysop_shell, sigterm), (sysop_shell, sighup),
], ids=["timeout-pause", "ansi-probe", "error-screens", "shell-sigterm", "shell-sighup"])
def test_a_signal_ends_every_pause_at_once(door, tmp_path, wait, end):
    # What each wait returns at is shown from within the pause, or just before it: a
    # signal then is one the pause finds waiting, as one during it.
    d = wait(door, tmp_path)
    if wait is not sysop_shell:
        d.wait_pausing()
    # The shell, hung up, is waited for a moment: its end wakes that wait.
    ends_at_once(d, lambda: end(d), watching=SIGNALS, cut_short_by="anon_inode:[pidfd]")
    if wait is missing_drop_file:
        # The failure is logged all the same, and no drop file appears.
        log = (tmp_path / "KARVEL.ERR").read_bytes()
        assert re.fullmatch(rb"Karvelin: ERROR #  53  in Line 30  ON [0-9-]{10} AT [0-9:]{8}\r\n",
                            log), log
        assert not (tmp_path / "DOOR.SYS").exists()
    elif wait is keyboard_timeout:
        assert written_back(tmp_path) == expected_door_sys(l19=str(999 - 250))
    else:
        assert written_back(tmp_path) == expected_door_sys()
    if wait is sysop_shell:
        assert shell_gone(tmp_path), "the sysop's shell outlived the door"
