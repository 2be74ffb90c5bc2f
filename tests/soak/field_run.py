#!/usr/bin/python3
"""A hostile field run against the real build/melodarc, re-runnable, outside the CI tests:

  streams   hostile caller streams (random bytes, every C0/C1 byte, endless lines, telnet
            floods and broken subnegotiations, ANSI/OSC/DCS and fake terminal replies,
            CP437 high bytes, NUL/XON/XOFF, Ctrl-C/Ctrl-Z, DEL/BS, pastes) at the prompts
            of a game, on a pseudo-terminal (/FD, handed over cooked) and a telnet socket
  hangups   a hang-up in every state the harness reaches, three ways: link closed,
            SIGHUP, SIGTERM
  nodes     8 nodes playing at once while editors and `melodarc songs import` change the
            one song file they all draw from
  suites    the storage-fault and monitor end-to-end tests and the monitor relay unit tests
  fuzz      every target in build-fuzz for --fuzz-seconds each (off unless given)

  tests/soak/field_run.py [--only streams,hangups,nodes,suites,fuzz] [--jobs N]
                          [--fuzz-seconds S] [--json PATH] [--keep]

MELODARC_BIN names the program (default build/melodarc). A case that fails is run once
more alone (the timing checks are sensitive to a loaded machine); it counts as failed
only if it fails again, and the first failures are listed as well. The run ends with a
table of cases and failures per kind and exits 1 when any case failed."""

import argparse
import concurrent.futures
import json
import os
import pathlib
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
from golden_screen import pc_colours  # noqa: E402
from quiet import wait_settled  # noqa: E402
from harness import BINARY, KEYS, Door  # noqa: E402
from support import (FIRST_PROMPT, IAC, NOW, RELOADS, SB, SE, WAGER_PROMPT,  # noqa: E402
                     door_sys_lines, jump_to, node_dir, song_record)

# The caller's password in every drop file of this run: it must turn up nowhere.
PASSWORD = "Qv7Zx3Wp"
TRAP_LINE = re.compile(rb"Karvelin: ERROR # +\d+  in Line \d+  ON \d\d-\d\d-\d{4} AT \d\d:\d\d:\d\d")
# What the door itself writes to the sysop's terminal: its CSI forms and nothing else.
CONSOLE_FORMS = re.compile(rb"\x1b\[[0-9;]*[mHfJK]|\x1b\[\?(?:1049|25)[hl]")
NOP, DM, WILL, WONT, DO, DONT = 241, 242, 251, 252, 253, 254
NAWS = 31

ANSWER_PROMPT = "ANSWER :"
TRY_AGAIN = "Try Again [Y/N]?"
FINAL_TRY = "Final Try [Y/N] ?"
ANOTHER = "Want to try another one [Y/N] ?"
ECHO_WITHIN_S = 1.0
ENDED_WITHIN_S = 1.0


class Failed(Exception):
    pass



def check(condition, what):
    if not condition:
        raise Failed(what)


# --- the hostile streams


def rnd(seed, size):
    return random.Random(seed).randbytes(size)


def telnet(*parts):
    return bytes(parts)


STREAMS = {
    "random": {
        "random-4k-a": rnd(1, 4096),
        "random-4k-b": rnd(2, 4096),
        "random-printable": bytes(random.Random(3).choice(range(32, 127)) for _ in range(4096)),
    },
    "control bytes": {
        "every-c0": bytes(range(0, 32)) * 8 + b"\x7f" * 8,
        "every-c1": bytes(range(0x80, 0xA0)) * 8,
        "ctrl-c-z": b"\x03\x1a" * 500,
        "nul-storm": b"\x00" * 20000,
        "xon-xoff": b"\x13" * 50 + b"\x11\x13" * 2000,  # ends on XOFF
        "del-bs": b"\x7f" * 3000 + b"\x08" * 3000,
    },
    "lines": {
        "endless-line": b"A" * 30000,
        "paste-words": b"somewhere over the rainbow\r" * 200,
        "paste-numbers": b"1\r" * 300,
        "paste-yes": b"y" * 2000,
    },
    "telnet": {
        "sb-without-se": telnet(IAC, SB, NAWS, 0, 80) + b"x" * 5000,
        "huge-naws": telnet(IAC, SB, NAWS) + b"\xff\xff" * 2000 + telnet(IAC, SE),
        "nop-storm": telnet(IAC, NOP) * 5000,
        "negotiation-flood": b"".join(telnet(IAC, verb, option)
                                      for verb in (WILL, WONT, DO, DONT) for option in range(256)),
        "lone-iac-se": telnet(IAC, SE, IAC, DM, IAC, IAC) * 500,
    },
    "ansi": {
        "csi-moves": b"\x1b[A\x1b[B\x1b[999;999H\x1b[2J\x1b[?1049h\x1b[0;5;7m" * 200,
        "osc-title-clipboard": b"\x1b]0;owned\x07\x1b]52;c;ZWNobyBvd25lZA==\x07" * 100,
        "dcs-decrqss": b"\x1bP$qm\x1b\\\x1bP+q544e\x1b\\" * 200,
        "dsr-cpr-replies": b"\x1b[24;80R\x1b[?1;2c\x1b[0n\x1b[6n" * 300,
        "unended-escape": b"\x1b[" + b"9" * 5000,
    },
    "code page": {
        "cp437-high": bytes(range(0x80, 0x100)) * 20,
    },
}
STREAM_KIND = {name: kind for kind, table in STREAMS.items() for name in table}
STREAM_BYTES = {name: data for table in STREAMS.values() for name, data in table.items()}
# Where each stream is sent: every prompt kind of the game for the pastes, the title, a
# wager and an answer prompt for the rest.
PASTES_AT = ["title", "instructions", "wager", "answer", "try-again", "another"]
OTHERS_AT = ["title", "wager", "answer"]


def stream_cases(links):
    cases = []
    for name in STREAM_BYTES:
        for prompt in PASTES_AT if name.startswith("paste-") else OTHERS_AT:
            for link in links:
                cases.append(("streams", STREAM_KIND[name], f"{name} @{prompt} ({link})",
                              lambda n=name, p=prompt, l=link: stream_case(n, p, l)))
    return cases


# --- a node and its call


def fresh_node(lines=None, songs=None):
    tmp = pathlib.Path(tempfile.mkdtemp(prefix="melodarc-field-"))
    changed = {14: PASSWORD}
    changed.update(lines or {})
    return node_dir(tmp, songs, lines=changed)


def call(tmp, link, **kwargs):
    """The door in tmp with its caller on link: "pty" is the standard streams on a
    pseudo-terminal handed over cooked, "socket" a telnet socket."""
    kwargs.setdefault("faketime", NOW)
    if link == "socket":
        d = Door(["door.cfg", "*100", "/FD"], tmp, caller="socket", link_env=False,
                 before_start=lambda dd: dd.env.update(KARVEL_LINK="telnet:%d" % dd.socket_fd),
                 **kwargs)
    else:
        d = Door(["door.cfg", "*100", "/FD"], tmp, caller="stdio", caller_cooked=True, **kwargs)
    d.started = time.monotonic()
    return d


def prompt_at_cursor(d):
    """Which prompt the caller's cursor stands at, from the text of its row."""
    with d.caller.lock:
        row = d.caller.screen.display[d.caller.screen.cursor.y]
    for needle, name in ((WAGER_PROMPT, "wager"), (ANSWER_PROMPT, "answer"),
                         (TRY_AGAIN, "try-again"), (FINAL_TRY, "try-again"),
                         (ANOTHER, "another"), ("Press (ENTER)", "enter")):
        if needle in row:
            return name
    return None


def go_to(d, prompt):
    """Plays the game from its start to the first prompt of that kind."""
    d.caller.wait_for(FIRST_PROMPT, 15)
    steps = [("instructions", b"\r", "INSTRUCTIONS"), ("wager", b"\r", WAGER_PROMPT),
             ("answer", b"5\r", ANSWER_PROMPT), ("try-again", b"nope\r", TRY_AGAIN),
             ("another", b"n", ANOTHER)]
    if prompt != "title":
        for name, keys, shown in steps:
            wait_settled(d.caller)
            d.type(keys)
            d.caller.wait_for(shown, 15)
            if name == prompt:
                break
    wait_settled(d.caller)


def answered_within(d, seconds):
    """A normal key at whatever prompt the stream left the door at is answered within
    seconds: its echo at a line prompt (the line emptied first), any reply at the one-key
    and ENTER prompts. None when the call has ended."""
    if RELOADS in d.caller.text():
        try:
            d.proc.wait(5)  # the goodbye and its hold
        except subprocess.TimeoutExpired:
            raise Failed("the door did not end within 5 s of its goodbye")
    if d.proc.poll() is not None:
        return None
    where = prompt_at_cursor(d)
    if where in ("wager", "answer"):
        d.type(b"\x08" * 120)
        wait_settled(d.caller, quiet=0.2)
        key, wanted = b"7", b"7"
    elif where in ("try-again", "another"):
        key, wanted = b"x", None
    else:
        key, wanted = b"\r", None
    seen = d.caller.mark()
    began = time.monotonic()
    d.type(key)
    while time.monotonic() - began < seconds:
        got = d.caller.since(seen)
        if (wanted in got) if wanted else got:
            return where
        if d.proc.poll() is not None:
            return None
        time.sleep(0.002)
    with d.caller.lock:
        row = d.caller.screen.display[d.caller.screen.cursor.y].strip()
    raise Failed(f"no answer to a key at {where or 'an unknown prompt'} within {seconds}s "
                 f"(cursor row: {row[:60]!r})")


def cell_shown(cell):
    """A cell's character and colours; a blank shows no foreground."""
    fg, bg = pc_colours(cell)
    blank = cell.data in ("", " ")
    return (" " if blank else cell.data, None if blank else fg, bg)


def cells(side):
    with side.lock:
        return [[cell_shown(side.screen.buffer[r][c]) for c in range(80)] for r in range(23)]


def screens_agree(d, timeout=3.0):
    """Rows 1-23 of the caller's screen are the door's (the sysop's), character and
    colour."""
    deadline = time.monotonic() + timeout
    while True:
        wait_settled(d.caller, quiet=0.2)
        wait_settled(d.console, quiet=0.2)
        caller, door = cells(d.caller), cells(d.console)
        if caller == door:
            return
        if time.monotonic() > deadline:
            row = next(r for r in range(23) if caller[r] != door[r])
            raise Failed(f"screens differ at row {row + 1}: door |{d.console.row(row + 1)}| "
                         f"caller |{d.caller.row(row + 1)}|")
        time.sleep(0.1)


def console_clean(d):
    """Nothing but the door's own sequences reached the sysop's terminal."""
    rest = CONSOLE_FORMS.sub(b"", d.console.bytes_seen())
    stray = re.search(rb"[\x00-\x07\x0b\x0c\x0e-\x1f\x7f]", rest)
    check(stray is None, f"the sysop's terminal got {rest[max(0, stray.start() - 10):stray.end() + 10]!r}"
          if stray else "")
    text = rest.decode("utf-8", "replace")
    c1 = re.search("[\x80-\x9f]", text)
    check(c1 is None, "the sysop's terminal got a C1 control")


def session_processes(pid):
    """Every process of the door's session but the door itself."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == pid:
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[3]) == pid:  # the session id
            found.append(int(entry))
    return found


def files_after(tmp, d, seen_bytes, written=None):
    """The checks of a call's end: the drop file back whole (with the lines written
    changed as given), every error-log line a trap line, the password nowhere, nothing
    of the session left."""
    back = (tmp / "DOOR.SYS").read_bytes()
    check(back.endswith(b"\r\n"), "DOOR.SYS does not end in a line end")
    lines = back.decode("cp437").split("\r\n")[:-1]
    check(len(lines) == 52, f"DOOR.SYS written back with {len(lines)} lines")
    wanted = door_sys_lines({14: PASSWORD, 17: "06-15-94", **(written or {})})
    changed = [n + 1 for n, (a, b) in enumerate(zip(lines, wanted)) if a != b and n != 18]
    check(not changed, f"DOOR.SYS lines changed: {changed}")
    check(lines[18].strip().isdigit(), f"DOOR.SYS line 19 is {lines[18]!r}")
    err = tmp / "KARVEL.ERR"
    if err.exists():
        for line in err.read_bytes().split(b"\r\n")[:-1]:
            check(TRAP_LINE.fullmatch(line), f"KARVEL.ERR line {line!r}")
        check(err.read_bytes().endswith(b"\r\n"), "KARVEL.ERR ends inside a line")
    places = {"the caller's bytes": seen_bytes, "the sysop's terminal": d.console.bytes_seen()}
    for name in ("stderr.log", "KARVEL.ERR", "melodarc.log", "melodarc.scores", "MODUSER.DAT"):
        if (tmp / name).exists():
            places[name] = (tmp / name).read_bytes()
    for place, data in places.items():
        check(PASSWORD.upper().encode() not in data.upper(), f"the password is in {place}")
    left = session_processes(d.proc.pid)
    check(not left, f"processes left in the door's session: {left}")


def kill_session(d):
    for pid in session_processes(d.proc.pid):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def stream_case(name, prompt, link):
    tmp = fresh_node()
    d = call(tmp, link)
    try:
        go_to(d, prompt)
        data = STREAM_BYTES[name]
        try:
            for at in range(0, len(data), 1024):
                d.type(data[at:at + 1024])
        except OSError:
            pass  # the door ended meanwhile; its exit is checked below
        trailing_iac = len(data) - len(data.rstrip(bytes([IAC])))
        if link == "socket" and trailing_iac % 2:
            d.type(bytes([NOP]))  # a stream cut after IAC: its command is ended first
        try:
            wait_settled(d.caller, quiet=0.5, timeout=30)
        except AssertionError:
            raise Failed("the door kept sending for 30 s after the stream")
        code = d.proc.poll()
        check(code in (None, 0), f"the door ended with {code}")
        check(not session_processes(d.proc.pid), "a process runs in the door's session (a shell?)")
        where = answered_within(d, ECHO_WITHIN_S)
        if d.proc.poll() is None:
            screens_agree(d)
        console_clean(d)
        seen = d.caller.bytes_seen()
        d.hang_up()
        try:
            code = d.proc.wait(5)
        except subprocess.TimeoutExpired:
            raise Failed("the door did not end within 5 s of the hang-up")
        check(code == 0, f"the door ended with {code}")
        files_after(tmp, d, seen)
        return "ended by the stream" if where is None else f"answered at {where}"
    finally:
        kill_session(d)
        d.close()
        shutil.rmtree(tmp, ignore_errors=True)


# --- the hang-ups


def long_title(tmp):
    (tmp / "ansi.mus").write_bytes(b"".join(b"Title line %d\r\n" % n for n in range(1, 40)))


def reach(d, steps):
    """Each step: keys the caller types (bytes), keys of the sysop (("sysop", bytes)),
    a clock to jump to (("clock", stamp)), or text to wait for."""
    for step in steps:
        if isinstance(step, bytes):
            wait_settled(d.caller, quiet=0.2)
            d.type(step)
        elif step[0] == "sysop":
            d.key(step[1])
        elif step[0] == "clock":
            jump_to(d, step[1])
        elif step[0] == "raw":
            d.caller.wait_for(step[1], 15, on_screen=False)
        elif step[0] == "sleep":
            time.sleep(step[1])
        else:
            d.caller.wait_for(step[1], 15)


def shown(text):
    return ("text", text)


TO_WAGER = [shown(FIRST_PROMPT), b"\r", shown("INSTRUCTIONS"), b"\r", shown(WAGER_PROMPT)]
TO_ANSWER = TO_WAGER + [b"5\r", shown(ANSWER_PROMPT)]
STALLED = ("stalled",)

# name: (what the node needs, the way there); needs may name DOOR.SYS lines to start with
# (lines), the drop-file lines the call writes back changed (written), a title screen,
# the clock and whether cursor probes are answered. A state whose name ends in "*" is reached
# by the sysop's shell: a closed link ends that call only when the shell ends.
STATES = {
    "ansi-probe": ({"answer_cpr": False}, [("raw", b"\x1b[6n")]),
    "title-page": ({"title": long_title}, [shown("(E) to Exit")]),
    "title": ({}, [shown(FIRST_PROMPT)]),
    "instructions": ({}, [shown(FIRST_PROMPT), b"\r", shown("INSTRUCTIONS")]),
    "wager-empty": ({}, TO_WAGER),
    "wager-mid-line": ({}, TO_WAGER + [b"12", shown(WAGER_PROMPT + " 12")]),
    "refused-wager": ({}, TO_WAGER + [b"500\r", shown("Press (ENTER)")]),
    "tune": ({}, TO_WAGER + [b"5\r", ("raw", b"\x1b[M")]),
    "answer-empty": ({}, TO_ANSWER),
    "answer-mid-line": ({}, TO_ANSWER + [b"yellow sub", shown("yellow sub")]),
    "try-again": ({}, TO_ANSWER + [b"nope\r", shown(TRY_AGAIN)]),
    "final-try": ({}, TO_ANSWER + [b"nope\r", shown(TRY_AGAIN), b"y", shown(ANSWER_PROMPT),
                                   b"still not\r", shown(FINAL_TRY)]),
    "earnings-question": ({}, TO_ANSWER + [b"nope\r", shown(TRY_AGAIN), b"n", shown(ANOTHER)]),
    "goodbye-hold": ({}, TO_WAGER + [b"0\r", shown(RELOADS)]),
    "chat": ({}, TO_WAGER + [("sysop", KEYS["f10"]), shown("Sysop CHAT active at")]),
    "sysop-shell*": ({"env": {"SHELL": "/bin/sh"}},
                     TO_WAGER + [("sysop", KEYS["f5"]), shown("Sysop has exited to DOS")]),
    "stalled-send": ({}, TO_WAGER + [STALLED]),
    "time-expired": ({"lines": {19: "5"}, "faketime": "@2026-12-22 10:00:10"},
                     [shown(FIRST_PROMPT), ("clock", "2026-12-22 10:04:30"),
                      shown("your time has expired")]),
    "keyboard-timeout-pause": ({"lines": {19: "999"}, "faketime": "@2026-12-22 10:00:00"},
                               [shown(FIRST_PROMPT), ("clock", "2026-12-22 14:10:02"),
                                shown("Keyboard timeout after")]),
    "idle-link-reset": ({"faketime": "@2026-12-22 10:05:00"},
                        TO_WAGER + [("clock", "2026-12-22 10:05:52"), ("sleep", 1.5)]),
    # The display flag goes back as the sysop left it.
    "display-off": ({"written": {6: "N"}}, TO_WAGER + [("sysop", KEYS["f9"]), ("sleep", 0.5)]),
}
WAYS = ["link closed", "SIGHUP", "SIGTERM"]


def hangup_cases(links):
    return [("hangups", way, f"{state} / {way} ({link})",
             lambda s=state, w=way, l=link: hangup_case(s, w, l))
            for state in STATES for way in WAYS for link in links]


def hangup_case(state, way, link):
    needs, steps = STATES[state]
    tmp = fresh_node(needs.get("lines"))
    if "title" in needs:
        needs["title"](tmp)
    kwargs = {k: needs[k] for k in ("answer_cpr", "env", "faketime") if k in needs}
    d = call(tmp, link, **kwargs)
    try:
        stalled = steps and steps[-1] == STALLED
        reach(d, [s for s in steps if s != STALLED])
        if stalled:
            wait_settled(d.caller)
            d.caller.stop_reading()
            d.type(b"x" * 2000)
            time.sleep(1.0)
        if state.startswith("sysop-shell"):
            d.key(b"echo $$ > shell.pid\r")
            deadline = time.monotonic() + 5
            while not (tmp / "shell.pid").exists() or not (tmp / "shell.pid").read_text().strip():
                check(time.monotonic() < deadline, "the sysop's shell did not start")
                time.sleep(0.05)
        check(d.proc.poll() is None, f"the door ended before the hang-up ({d.proc.poll()})")
        seen = d.caller.bytes_seen()
        began = time.monotonic()
        if way == "link closed":
            d.hang_up()
        else:
            os.kill(d.proc.pid, signal.SIGHUP if way == "SIGHUP" else signal.SIGTERM)
        if state.endswith("*") and way == "link closed":
            # The call ends when the sysop's shell does.
            time.sleep(1.0)
            check(d.proc.poll() is None, "the call ended under the sysop's shell")
            d.key(b"exit\r")
            began = time.monotonic()
        try:
            code = d.proc.wait(5)
        except subprocess.TimeoutExpired:
            raise Failed("the door did not end within 5 s")
        took = time.monotonic() - began
        check(code == 0, f"the door ended with {code}")
        check(took < ENDED_WITHIN_S, f"{took:.2f} s to end")
        files_after(tmp, d, seen, needs.get("written"))
        return f"ended in {took * 1000:.0f} ms"
    finally:
        kill_session(d)
        d.close()
        shutil.rmtree(tmp, ignore_errors=True)


# --- many nodes and the song editors


NODES = 8
SONGS_PER_NODE = 12


def titles(path):
    data = path.read_bytes()
    check(len(data) % 237 == 0, f"the song file is {len(data)} bytes, no whole number of records")
    return [data[i + 158:i + 237].rstrip(b" ") for i in range(0, len(data), 237)]


def editor(cwd, chunks, pause):
    """The song editor on pipes, fed its keys a change at a time, pause seconds apart, so
    that its changes spread over the games."""
    p = subprocess.Popen([BINARY, "EDITOR"], cwd=cwd, stdin=subprocess.PIPE,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def feed():
        for chunk in chunks:
            p.stdin.write(chunk)
            p.stdin.flush()
            time.sleep(pause)
        p.stdin.close()
        p.wait(120)

    return p, threading.Thread(target=feed)


def editor_adds(prefix, n):
    return [b"1\n"] + [b"Clue\nT120CDE\n%s %d\n%s" % (prefix, i, b"y\n" if i < n - 1 else b"n\n")
                       for i in range(n)] + [b"5\n"]


def song_import(cwd, pack, after):
    """`melodarc songs import PACK --append` after that many seconds."""
    done = {}

    def run():
        time.sleep(after)
        done["process"] = subprocess.run([BINARY, "songs", "import", str(pack), "--append"],
                                         cwd=cwd, capture_output=True)

    return done, threading.Thread(target=run)


def play_node(tmp, results, number):
    """One caller plays SONGS_PER_NODE songs, each drawn while the file changes."""
    d = call(tmp, "socket")
    drawn = 0
    try:
        go_to(d, "wager")
        for n in range(SONGS_PER_NODE):
            mark = d.caller.mark()
            d.type(b"1\r")
            d.caller.wait_for(b"CLUE   : ", 15, on_screen=False)
            d.caller.wait_for(ANSWER_PROMPT, 15)
            check(b"no songs" not in d.caller.since(mark), "no songs to play")
            drawn += 1
            wait_settled(d.caller, quiet=0.1)
            d.type(b"nope\r")
            d.caller.wait_for(TRY_AGAIN, 15)
            wait_settled(d.caller, quiet=0.1)
            d.type(b"n")
            d.caller.wait_for(ANOTHER, 15)
            wait_settled(d.caller, quiet=0.1)
            d.type(b"y" if n < SONGS_PER_NODE - 1 else b"n")
        d.caller.wait_for(RELOADS, 15)
        code = d.proc.wait(10)
        check(code == 0, f"node {number} ended with {code}")
        check(not (tmp / "KARVEL.ERR").exists(), f"node {number} logged "
              + ((tmp / "KARVEL.ERR").read_bytes().decode("latin-1") if (tmp / "KARVEL.ERR").exists() else ""))
        results[number] = drawn
    except Exception as e:  # noqa: BLE001 - reported with the node's number
        results[number] = f"node {number} after {drawn} songs: {e}"
    finally:
        kill_session(d)
        d.close()


def nodes_case():
    root = pathlib.Path(tempfile.mkdtemp(prefix="melodarc-nodes-"))
    try:
        songs = root / "music.dat"
        songs.write_bytes(b"".join(song_record(b"Clue %d" % i, b"T120L8CDEFG", b"OLD %d" % i)
                                   for i in range(60)))
        nodes = []
        for n in range(1, NODES + 1):
            tmp = root / f"node{n}"
            tmp.mkdir()
            node_dir(tmp, songs=b"", lines={14: PASSWORD})
            (tmp / "music.dat").unlink()
            (tmp / "music.dat").symlink_to(songs)
            nodes.append(tmp)
        pack = root / "more.txt"
        pack.write_text("".join("clue: c\nnotes: CDE\ntitle: IMPORTED %d\n\n" % i for i in range(20)))
        results = {}
        players = [threading.Thread(target=play_node, args=(tmp, results, n))
                   for n, tmp in enumerate(nodes, 1)]
        began = time.monotonic()
        for t in players:
            t.start()
        time.sleep(1.5)  # the nodes at their first songs
        editors = [editor(root, editor_adds(b"ADDER%d" % k, 25), 0.15) for k in range(4)]
        editors.append(editor(root, [b"4\n1\ny\n"] * 50 + [b"5\n"], 0.1))
        imported, importer = song_import(root, pack, 2.0)
        talks = [t for _, t in editors] + [importer]
        for t in talks:
            t.start()
        for t in talks:
            t.join()
        changes_done = time.monotonic() - began
        for t in players:
            t.join()
        games_done = time.monotonic() - began
        problems = [r for r in results.values() if not isinstance(r, int)]
        check(not problems, "; ".join(problems))
        codes = [p.returncode for p, _ in editors] + [imported["process"].returncode]
        check(codes == [0] * 6, f"editors and import ended with {codes}")
        got = titles(songs)
        check(got[:10] == [b"OLD %d" % i for i in range(50, 60)], "the deletes took other songs")
        rest = got[10:]
        check(len(rest) == 120, f"{120 - len(rest)} of 120 added songs lost")
        for k in range(4):
            check([t for t in rest if t.startswith(b"ADDER%d " % k)]
                  == [b"ADDER%d %d" % (k, i) for i in range(25)], f"editor {k}'s adds out of order or lost")
        imported = [t for t in rest if t.startswith(b"IMPORTED")]
        check(imported == [b"IMPORTED %d" % i for i in range(20)], "the import lost songs")
        # The changes ran from 1.5 s on; the games must still have been going when they ended.
        check(games_done > changes_done, f"the games ended ({games_done:.1f} s) before the changes "
              f"({changes_done:.1f} s): no overlap to speak of")
        return (f"{sum(results.values())} songs drawn on {NODES} nodes, 170 changes kept; changes "
                f"from 1.5 to {changes_done:.1f} s, games to {games_done:.1f} s")
    finally:
        shutil.rmtree(root, ignore_errors=True)


# --- the suites of the storage faults and the monitor


def pytest_counts(files):
    done = subprocess.run([sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider"]
                          + [os.path.join(REPO, "tests", "e2e", f) for f in files],
                          capture_output=True, text=True, cwd=REPO)
    last = (done.stdout.strip().splitlines() or [""])[-1]
    counts = {word: int(n) for n, word in re.findall(r"(\d+) (passed|failed|skipped|error)", last)}
    failed = re.findall(r"^FAILED (\S+)", done.stdout, re.M)
    return counts, failed, last


def suite_cases():
    cases = []
    for name in ("test_storage_faults.py", "test_monitor.py"):
        cases.append(("suites", "e2e", name, lambda n=name: suite_result(n)))
    cases.append(("suites", "unit", "monitor relay (MonitorCommand.*)", relay_result))
    return cases


def suite_result(name):
    counts, failed, last = pytest_counts([name])
    check(counts.get("passed", 0) > 0 and not counts.get("failed") and not counts.get("error"),
          f"{last}: {', '.join(failed)}")
    return last


def relay_result():
    build = os.path.dirname(BINARY)
    done = subprocess.run(["ctest", "--test-dir", build, "-R", "MonitorCommand", "--output-on-failure"],
                          capture_output=True, text=True)
    last = [l for l in done.stdout.splitlines() if "tests passed" in l]
    check(done.returncode == 0 and last, done.stdout[-2000:])
    return last[0].strip()


# --- fuzzing


def fuzz_cases(seconds):
    build = os.path.join(REPO, "build-fuzz")
    targets = sorted(f for f in os.listdir(build) if f.startswith("fuzz_")
                     and os.access(os.path.join(build, f), os.X_OK)) if os.path.isdir(build) else []
    if not targets:
        return [("fuzz", "libFuzzer", "build-fuzz", lambda: (_ for _ in ()).throw(
            Failed("no fuzz targets in build-fuzz: build it first")))]
    return [("fuzz", "libFuzzer", t, lambda t=t: fuzz_result(build, t, seconds)) for t in targets]


def fuzz_result(build, target, seconds):
    seeds = os.path.join(REPO, "fuzz", "seeds", target)
    corpus = tempfile.mkdtemp(prefix="melodarc-fuzz-")
    try:
        args = [os.path.join(build, target), f"-max_total_time={seconds}", "-print_final_stats=1",
                corpus] + ([seeds] if os.path.isdir(seeds) else [])
        done = subprocess.run(args, capture_output=True, text=True, cwd=corpus)
        runs = re.search(r"stat::number_of_executed_units:\s*(\d+)", done.stderr)
        check(done.returncode == 0, f"exit {done.returncode}: "
              + "; ".join(l for l in done.stderr.splitlines() if "ERROR" in l or "SUMMARY" in l)[:300])
        return f"{int(runs.group(1)) if runs else 0:,} runs"
    finally:
        shutil.rmtree(corpus, ignore_errors=True)


# --- the run


def run_one(case):
    section, kind, name, body = case
    began = time.monotonic()
    try:
        note = body()
        return {"section": section, "kind": kind, "case": name, "ok": True, "note": note,
                "seconds": round(time.monotonic() - began, 2)}
    except Failed as e:
        return {"section": section, "kind": kind, "case": name, "ok": False, "note": str(e),
                "seconds": round(time.monotonic() - began, 2)}
    except Exception as e:  # noqa: BLE001 - the harness's own failures are findings too
        return {"section": section, "kind": kind, "case": name, "ok": False,
                "note": f"{type(e).__name__}: {str(e).splitlines()[0] if str(e) else ''}",
                "trace": traceback.format_exc(), "seconds": round(time.monotonic() - began, 2)}


def run_all(cases, jobs):
    results = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for result in pool.map(run_one, cases):
            mark = "ok  " if result["ok"] else "FAIL"
            print(f"{mark} {result['section']:8} {result['case']}: {result['note']}", flush=True)
            results.append(result)
    for i, (case, result) in enumerate(zip(cases, results)):
        if not result["ok"] and case[0] in ("streams", "hangups", "nodes"):
            again = run_one(case)
            again["first"] = result["note"]
            print(f"{'ok  ' if again['ok'] else 'FAIL'} again    {again['case']}: {again['note']}",
                  flush=True)
            results[i] = again
    return results


def summary(results):
    rows = {}
    for r in results:
        row = rows.setdefault((r["section"], r["kind"]), [0, 0, [], 0])
        row[0] += 1
        if not r["ok"]:
            row[1] += 1
            row[2].append(f"{r['case']}: {r['note']}")
        elif "first" in r:
            row[3] += 1
    print()
    print(f"{'section':9} {'kind':16} {'cases':>6} {'failed':>7} {'passed again':>13}  what failed")
    for (section, kind), (count, failed, what, again) in rows.items():
        print(f"{section:9} {kind:16} {count:6} {failed:7} {again:13}  {'; '.join(what)[:300]}")
    total = len(results)
    failed = sum(1 for r in results if not r["ok"])
    print(f"{'all':26} {total:6} {failed:7}")
    return failed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--only", default="streams,hangups,nodes,suites")
    parser.add_argument("--links", default="pty,socket")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--fuzz-seconds", type=int, default=0)
    parser.add_argument("--match", default="", help="only the cases whose name holds this")
    parser.add_argument("--json")
    args = parser.parse_args()
    if not os.path.exists(BINARY):
        sys.exit(f"{BINARY} is not built")
    only = args.only.split(",")
    links = args.links.split(",")
    cases = []
    if "streams" in only:
        cases += stream_cases(links)
    if "hangups" in only:
        cases += hangup_cases(links)
    if "nodes" in only:
        cases.append(("nodes", "8 nodes + editors", "one song file", nodes_case))
    cases = [c for c in cases if args.match in c[2]]
    results = run_all(cases, args.jobs)
    if "suites" in only:
        results += [run_one(c) for c in suite_cases()]
        for r in results[-3:]:
            print(f"{'ok  ' if r['ok'] else 'FAIL'} suites   {r['case']}: {r['note']}", flush=True)
    if "fuzz" in only or args.fuzz_seconds:
        fuzz = run_all([c for c in fuzz_cases(args.fuzz_seconds or 10) if args.match in c[2]], 1)
        results += fuzz
    failed = summary(results)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
