"""DOOR32.SYS and the connection a BBS hands over: an inherited socket named on line 2,
the standard streams with "/FD", KARVEL_LINK, a local call; the file is never written."""

import os
import re
import termios
import time

import pytest

from harness import KEYS, Side
from support import (CALL_RECORDS, DO, IAC, NOW, SB, SE, WAGER_PROMPT, WILL, drop_file_stamp,
                     ends_at_once,
                     game_files, to_wager_prompt, write_config)

# What a telnet client sends unasked: window size, terminal type, echo and binary.
NEGOTIATION = bytes([IAC, WILL, 31, IAC, SB, 31, 0, 80, 0, 25, IAC, SE,
                     IAC, WILL, 24, IAC, DO, 1, IAC, DO, 3, IAC, WILL, 0])


def door32_lines(comm_type, handle, name="Jane Caller", alias="Janie", level="30",
                 minutes="60", emulation="1", node="3"):
    return [str(comm_type), str(handle), "38400", "Test BBS 1.0", "42", name, alias, level,
            minutes, emulation, node]


def write_door32(path, lines, line_end="\r\n", final=True):
    data = line_end.join(lines) + (line_end if final else "")
    path.write_bytes(data.encode("cp437"))
    return path.read_bytes()


@pytest.fixture
def game_dir(tmp_path):
    game_files(tmp_path)
    write_config(tmp_path / "door.cfg", str(tmp_path / "DOOR32.SYS"))
    return tmp_path


def prompt_row(d):
    for n in range(1, 24):
        if WAGER_PROMPT in d.caller.row(n):
            return d.caller.row(n).rstrip()
    raise AssertionError("no wager prompt on the caller's screen:\n" + d.caller.text())


SOCKET_FILES = [
    pytest.param("DOOR32.SYS", "\r\n", True, id="CRLF"),
    pytest.param("door32.sys", "\n", True, id="LF-lower-case-name"),
    pytest.param("door32.sys", "\n", False, id="LF-no-final-line-end"),
    pytest.param("door32.sys", "\r", True, id="CR-only"),   # an old Mystic on Linux
]


@pytest.mark.parametrize("file_name,line_end,final", SOCKET_FILES)
def test_socket_named_on_line_2_plays_to_the_wager_and_ends_at_hang_up(
        door, game_dir, file_name, line_end, final):
    written = {}

    def write_file(d):
        written["bytes"] = write_door32(game_dir / file_name,
                                        door32_lines(2, d.socket_fd), line_end, final)

    d = door(["door.cfg", "*100"], caller="socket", link_env=False, before_start=write_file,
             faketime=NOW)
    d.caller.wait_for("Detecting Graphics", timeout=10)
    d.type(NEGOTIATION)
    to_wager_prompt(d, send=lambda b: d.type(NEGOTIATION[:3] + b))
    assert "You currently Have  100" in d.caller.text()
    # Negotiation in the middle of a reply is never typed into it.
    d.type(NEGOTIATION + b"5" + NEGOTIATION)
    d.caller.wait_for(WAGER_PROMPT + " 5")
    assert prompt_row(d).endswith(WAGER_PROMPT + " 5")
    # Node, rate, name, level and minutes from the file; the calls, the last date and
    # the logon time that DOOR32.SYS does not give are those of a first call now.
    assert d.console.row(24).startswith("3 (38400) Jane Caller")
    assert d.console.row(24).rstrip().endswith(" 10:05")
    assert d.console.row(25).startswith("G (12-22-26)  Sec(0)=30   Times On= 1 ")
    assert d.console.row(25)[70:73] == " 60"

    d.wait_input(WAGER_PROMPT)
    ends_at_once(d, d.hang_up, watching="caller")
    assert (game_dir / file_name).read_bytes() == written["bytes"]
    assert not (game_dir / "KARVEL.ERR").exists()
    assert sorted(p.name for p in game_dir.iterdir()) == sorted(
        ["ansi.mus", "ascii.mus", "music.dat", "door.cfg", "stderr.log", ".faketime", file_name,
         "MODUSER.DAT", drop_file_stamp(3)] + CALL_RECORDS)


def test_type_0_with_fd_takes_a_cooked_pty_on_the_standard_streams(door, game_dir):
    before = write_door32(game_dir / "DOOR32.SYS", door32_lines(0, 0))
    d = door(["door.cfg", "/FD", "*100"], caller="stdio", caller_cooked=True)
    to_wager_prompt(d)
    modes = termios.tcgetattr(d._slaves[0])[3]
    assert not modes & (termios.ECHO | termios.ICANON), "the caller's pty is still cooked"
    d.type(b"1")
    d.caller.wait_for(WAGER_PROMPT + " 1")
    d.type(b"2")
    d.wait_input(WAGER_PROMPT + " 12")
    # A terminal left in cooked mode would echo each key a second time, before the door
    # could read it.
    assert prompt_row(d).endswith(WAGER_PROMPT + " 12")
    assert b"11" not in d.caller.bytes_seen().split(WAGER_PROMPT.encode())[-1]
    d.key(KEYS["f8"])
    assert d.wait() == 0
    d.caller.wait_for("Please wait while Test BBS reloads.")
    assert (game_dir / "DOOR32.SYS").read_bytes() == before


def test_type_1_takes_the_terminal_device_on_line_2(door, game_dir):
    # A serial line handed over as an inherited descriptor (here a pty, no modem lines:
    # the carrier is there until the far end hangs up).
    master, slave = os.openpty()
    sides = {}
    # No SIGHUP comes from this pty: the door must see the hang-up on the descriptor.

    def hand_over(d):
        d.pass_fds.append(slave)
        sides["before"] = write_door32(game_dir / "DOOR32.SYS", door32_lines(1, slave))

    try:
        d = door(["door.cfg", "*100"], caller=None, before_start=hand_over)
        d.attach_caller(Side(master, "cp437"))
        to_wager_prompt(d, send=d.caller.send)
        ends_at_once(d, d.hang_up, watching=os.ttyname(slave))
        assert (game_dir / "DOOR32.SYS").read_bytes() == sides["before"]
    finally:
        os.close(slave)


def test_type_0_without_fd_is_a_local_call(door, game_dir):
    before = write_door32(game_dir / "DOOR32.SYS", door32_lines(0, 0))
    d = door(["door.cfg", "*100"], caller="stdio")
    d.console.wait_for("Press (ENTER) to Continue")
    d.key(b"\r")
    d.console.wait_for("INSTRUCTIONS")
    assert d.caller.bytes_seen() == b""
    d.key(KEYS["f8"])
    assert d.wait() == 0
    assert d.caller.bytes_seen() == b""
    assert (game_dir / "DOOR32.SYS").read_bytes() == before
    assert not (game_dir / "KARVEL.ERR").exists()


@pytest.mark.parametrize("comm_type,handle", [
    pytest.param(2, -1, id="telnet-handle--1"),
    pytest.param(2, 0, id="telnet-handle-0"),
    pytest.param(2, 200, id="telnet-closed-descriptor"),
    pytest.param(2, 1, id="telnet-handle-names-a-pty"),
    pytest.param(1, 200, id="serial-closed-descriptor"),
    pytest.param(2, "abc", id="telnet-handle-not-a-number"),
])
def test_unusable_handle_with_fd_falls_back_to_the_standard_streams(door, game_dir, comm_type,
                                                                    handle):
    before = write_door32(game_dir / "DOOR32.SYS", door32_lines(comm_type, handle))
    d = door(["door.cfg", "/FD", "*100"], caller="stdio")
    to_wager_prompt(d)
    d.key(KEYS["f8"])
    assert d.wait() == 0
    d.caller.wait_for("Please wait while Test BBS reloads.")
    assert (game_dir / "DOOR32.SYS").read_bytes() == before


@pytest.mark.parametrize("args", [["door.cfg", "/FD", "*100"], ["door.cfg", "*100"]],
                         ids=["with-fd", "without-fd"])
def test_karvel_link_overrides_the_file(door, game_dir, args):
    # The file says local with no handle; the sysop's KARVEL_LINK names the socket.
    before = write_door32(game_dir / "DOOR32.SYS", door32_lines(0, -1))
    d = door(args, caller="socket")
    to_wager_prompt(d)
    d.key(KEYS["f8"])
    assert d.wait() == 0
    d.caller.wait_for("Please wait while Test BBS reloads.")
    assert (game_dir / "DOOR32.SYS").read_bytes() == before


def test_karvel_link_wins_over_a_socket_on_line_2(door, game_dir, tmp_path):
    # Line 2 names a socket the door holds (the caller's), KARVEL_LINK another one
    # that the sysop chose: the caller on line 2 sees nothing.
    import socket
    ours, theirs = socket.socketpair()
    try:
        def write_file(d):
            d.pass_fds.append(theirs.fileno())
            write_door32(game_dir / "DOOR32.SYS", door32_lines(2, theirs.fileno()))

        d = door(["door.cfg", "/FD", "*100"], caller="socket", before_start=write_file)
        d.caller.wait_for("Press (ENTER) to Continue")
        ours.setblocking(False)
        try:
            seen = ours.recv(100)
        except BlockingIOError:
            seen = b""
        assert seen == b""
        d.key(KEYS["f8"])
        assert d.wait() == 0
    finally:
        ours.close()
        theirs.close()


def test_hang_up_on_the_standard_streams_writes_nothing_back(door, game_dir):
    before = write_door32(game_dir / "DOOR32.SYS", door32_lines(0, -1))
    d = door(["door.cfg", "/FD", "*100"], caller="stdio", caller_cooked=True)
    to_wager_prompt(d)
    d.hang_up()
    assert d.wait(timeout=5) == 0
    assert (game_dir / "DOOR32.SYS").read_bytes() == before


# --- files a BBS should not write: the behaviour above or a clear message, never a
# crash, and never a call that counts as remote with nobody to send to.

def karvel_err(tmp):
    path = tmp / "KARVEL.ERR"
    return path.read_bytes() if path.exists() else b""


@pytest.mark.parametrize("count,seen", [
    (9, WAGER_PROMPT),                          # up to the minutes: the game is played
    (3, "Sorry, but your time has expired!"),   # no minutes line: no time left
])
def test_short_file_with_the_socket(door, game_dir, count, seen):
    def write_file(d):
        write_door32(game_dir / "DOOR32.SYS", door32_lines(2, d.socket_fd)[:count], "\n")

    d = door(["door.cfg", "*100"], caller="socket", link_env=False, before_start=write_file)
    if count == 9:
        to_wager_prompt(d)
        d.hang_up()
    else:
        d.caller.wait_for(seen)
    assert d.wait(timeout=5) == 0
    assert karvel_err(game_dir) == b""


@pytest.mark.parametrize("lines", [
    pytest.param(door32_lines(2, 200), id="closed-descriptor"),
    pytest.param(door32_lines(2, "abc"), id="handle-not-a-number"),
    pytest.param(door32_lines(1, 1), id="serial-handle-not-a-terminal"),
    pytest.param(["2"], id="one-line"),
    pytest.param(door32_lines(1, 0), id="serial-handle-is-the-sysop-terminal"),
])
def test_no_usable_connection_without_fd_is_reported(door, game_dir, lines):
    before = write_door32(game_dir / "DOOR32.SYS", lines)
    d = door(["door.cfg", "*100"], caller=None)
    d.console.wait_for("Device unavailable")
    assert d.wait() == 0
    assert re.fullmatch(rb"Karvelin: ERROR #  68  in Line 18  ON \d\d-\d\d-\d{4} AT [0-9:]{8}\r\n",
                        karvel_err(game_dir))
    assert (game_dir / "DOOR32.SYS").read_bytes() == before


@pytest.mark.parametrize("content", [
    b"", b"\x00" * 50, bytes(range(256)) * 4, b"2\r" * 20, b"1" * 70000 + b"\n" + b"9" * 30,
], ids=["empty", "nul-bytes", "all-bytes", "cr-only", "huge-line"])
def test_odd_files_never_crash(door, game_dir, content):
    # Comm type 0 (or no number) without "/FD" is a local call; anything else with no
    # connection handed over is the error above.
    (game_dir / "DOOR32.SYS").write_bytes(content)
    d = door(["door.cfg", "*100"], caller=None)
    deadline = time.monotonic() + 10
    while d.proc.poll() is None and not d.leaving() and time.monotonic() < deadline:
        if "Press (ENTER) to Continue" in d.console.text():
            d.key(KEYS["f8"])
            break
        time.sleep(0.05)
    assert d.wait() == 0
    assert b"runtime error" not in (game_dir / "stderr.log").read_bytes()
    assert (game_dir / "DOOR32.SYS").read_bytes() == content
