"""What the end-to-end tests put around the door and wait for: the node directory (song
file, title screens, DOOR.SYS, configuration), song records, the records of the other
drop files the BBS packages write, the door's common prompts and the waits for them."""

import os
import re
import shutil
import struct
import time

from harness import BINARY, REPO

NOW = "@2026-12-22 10:05:00"
FIRST_PROMPT = "Press (ENTER) to Continue"
WAGER_PROMPT = "Enter 0 to Quit And Return To BBS :"
RELOADS = "Please wait while Test BBS reloads."

# What every call that reaches the game leaves in the door's directory: the game log,
# the score file and the score file's lock.
CALL_RECORDS = ["melodarc.log", "melodarc.scores", "melodarc.scores.lock"]


def drop_file_stamp(node=1):
    """What a remote call that ends through the door's way out leaves beside them: the
    drop file as that call left it, remembered for the node's next call."""
    return f"melodarc-node{node}.last"

# Telnet commands a caller's client sends on a raw socket.
IAC, SB, SE, WILL, DO = 255, 250, 240, 251, 253


# --- the README's own text


def readme_section(title):
    """The README section whose heading starts with title, up to the next heading (a
    line starting with # inside a code block is none)."""
    with open(os.path.join(REPO, "README.md"), encoding="utf-8") as f:
        lines = f.read().splitlines(keepends=True)
    section, fenced = None, False
    for line in lines:
        if line.startswith("```"):
            fenced = not fenced
        heading = not fenced and re.match(r"#+ ", line)
        if section is not None and heading:
            break
        if section is not None:
            section.append(line)
        elif heading and line[heading.end():].startswith(title):
            section = []
    assert section is not None, f"README has no section {title!r}"
    return "".join(section)


def fenced_blocks(text):
    """The fenced code blocks of a README text: (language, body) in order."""
    return re.findall(r"^```(\w*)\n(.*?)^```$", text, re.M | re.S)


# --- songs


def song_record(clue, notes, answer, closed=True):
    """One 237-byte record: clue, ESC [MF notes byte 14, answer, blank padded."""
    music = b"\x1b[MF" + notes + (b"\x0e" if closed else b"")
    return b"".join(f.ljust(79, b" ")[:79] for f in (clue, music, answer))


ANSWER = "YELLOW SUBMARINE"
CLUE = "A yellow boat under the sea"
YELLOW = song_record(CLUE.encode(), b"T120L8O3CDEFG", ANSWER.encode())


# --- the node directory


def game_files(directory, songs=None):
    """The door's own files: the song file (songs, or the one the build makes) and the
    two title screens, ansi.mus and ascii.mus."""
    if songs is None:
        shutil.copy(os.path.join(os.path.dirname(BINARY), "music.dat"), directory)
    else:
        (directory / "music.dat").write_bytes(songs)
    shutil.copy(os.path.join(REPO, "data", "ansi.mus"), directory)
    shutil.copy(os.path.join(REPO, "data", "ascii.mus"), directory)


def node_dir(tmp, songs=None, door_sys=True, lines=None):
    """A node directory: the door's files, DOOR.SYS (lines replaced by number) and
    door.cfg naming it, with MODUSER.DAT written to tmp."""
    game_files(tmp, songs)
    if door_sys:
        write_door_sys(tmp / "DOOR.SYS", lines)
    write_config(tmp / "door.cfg", str(tmp / "DOOR.SYS"), moduser_dir=str(tmp))
    return tmp


def write_config(path, dropfile, moduser_dir=".", extra=()):
    """door.cfg: drop file, BBS name, sysop's first and last name, the lines a format
    needs more (extra), the directory of MODUSER.DAT."""
    lines = [dropfile, "Test BBS", "Jane", "Doe"] + list(extra) + [moduser_dir]
    with open(path, "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("cp437"))


# --- DOOR.SYS


def door_sys_lines(changed=None):
    """The 52 lines of a DOOR.SYS as a BBS on COM1 writes it, lines replaced by number."""
    lines = {
        1: "COM1:", 2: "38400", 3: "8", 4: "1", 5: "38400", 6: "Y", 7: "N", 8: "Y", 9: "Y",
        10: "Jane Caller", 11: "Springfield, IL", 12: "555-123-4567", 13: "555-765-4321",
        14: "SECRET", 15: "30", 16: "12", 17: "06/15/94", 18: "3600", 19: "60", 20: "GR",
        21: "23", 22: "N", 23: "1,2,3", 24: "7", 25: "12/31/99", 26: "42", 27: "Z",
        28: "3", 29: "5", 30: "300", 31: "9999", 32: "01/01/70", 33: "C:\\PCB\\MAIN",
        34: "C:\\PCB\\GEN", 35: "Sysop", 36: "Janie", 37: "00:05", 38: "Y", 39: "Y",
        40: "Y", 41: "7", 42: "0", 43: "12/22/26", 44: "10:00", 45: "10:30", 46: "32768",
        47: "5", 48: "1024", 49: "2048", 50: "Hi there", 51: "0", 52: "100",
    }
    lines.update(changed or {})
    return [lines[n] for n in range(1, 53)]


def write_door_sys(path, changed=None, line_end="\r\n"):
    with open(path, "wb") as f:
        f.write("".join(l + line_end for l in door_sys_lines(changed)).encode("cp437"))


def expected_door_sys(**changed):
    """The 52 lines as read, line 17 in its written form, and the lines changed
    (l7="Y": line 7)."""
    lines = door_sys_lines()
    lines[16] = "06-15-94"
    for number, value in changed.items():
        lines[int(number[1:]) - 1] = value
    return lines


def written_back(tmp, name="DOOR.SYS"):
    """The lines of the drop file the door wrote back, every one ended by CR LF."""
    data = (tmp / name).read_bytes()
    assert data.endswith(b"\r\n") and b"\n" not in data.replace(b"\r\n", b"")
    return data.decode("cp437").split("\r\n")[:-1]


# --- records of the binary drop files


def filler(size, seed):
    """Bytes no table names: every value 0-255 turns up, NUL and 0xFF included."""
    return bytearray((i * 37 + seed) % 256 for i in range(size))


def put(record, offset, value):
    if isinstance(value, str):
        value = value.encode("cp437")
    record[offset:offset + len(value)] = value


def i16(n):
    return struct.pack("<h", n) if n < 0x8000 else struct.pack("<H", n)


def padded(value, width, pad=" "):
    return value.ljust(width, pad)[:width]


def pcboard_sys_record(size=144):
    """PCBOARD.SYS of a caller on COM1 since 09:45 with 60 minutes."""
    r = filler(size, 11)
    put(r, 0, "-1 0-1 0 -1Y")        # display, printer, page, alarm, sysop flag, MNP, graphics
    put(r, 13, "38400")
    put(r, 18, "9600 ")
    put(r, 23, i16(2))
    put(r, 25, padded("JANE", 15))
    put(r, 40, padded("SECRET", 12))
    put(r, 52, i16(9 * 60 + 45))
    put(r, 54, i16(5))
    put(r, 56, "09:45")
    put(r, 80, "  12")
    put(r, 84, padded("JANE CALLER", 25))
    put(r, 109, i16(60))
    r[111] = 1
    put(r, 125, "1")
    return r


def users_file_record(r, city, data_phone, home_phone, expert, comment, expiry):
    """The caller's fields of a 400-byte record of the PCBoard users file."""
    put(r, 25, padded(city, 24))
    put(r, 61, padded(data_phone, 13))
    put(r, 74, padded(home_phone, 13))
    put(r, 87, "940615")
    put(r, 98, expert)
    put(r, 99, "Z")
    put(r, 101, "261222")
    r[107] = 30
    put(r, 108, i16(12))
    r[110] = 23
    put(r, 111, i16(3))
    put(r, 113, i16(5))
    put(r, 123, padded(comment, 30))
    put(r, 185, expiry)


# --- starting the door and the waits


def start(door, tmp, args=("door.cfg", "*100"), **kwargs):
    """The door started in tmp on the fake clock, standing at NOW unless faketime says
    otherwise."""
    kwargs.setdefault("faketime", NOW)
    return door(list(args), cwd=tmp, **kwargs)


def nudge(d):
    """The caller sends a NUL: one more pass of the door's input loop, at once. A line
    prompt takes it as no key at all; a one-key prompt as any other key. d.wait_input()
    after it waits until that pass is done."""
    if d.caller is not None and not d.caller.closed:
        d.caller.send(b"\0")


def jump_to(d, clock):
    """Sets the door's clock to clock ("2026-12-22 14:10:00"), where it stands. A door at a
    prompt sleeps until the second its next watch acts and reads the clock when it wakes:
    the jump is no event to it, so the caller nudges it, and the door looks at the clock
    now. The status bar's refresh, which counts the caller's minutes, comes at the seconds
    0 and 30 of a minute; the pass after it acts on the minutes it counted."""
    d.set_time(clock)
    nudge(d)


def to_wager_prompt(d, send=None, timeout=10.0):
    """Through the title and instruction screens to the first wager prompt; send is how
    the caller's ENTER goes out (d.type unless given)."""
    send = send or d.type
    d.caller.wait_for(FIRST_PROMPT, timeout)
    send(b"\r")
    d.caller.wait_for("INSTRUCTIONS")
    send(b"\r")
    d.caller.wait_for(WAGER_PROMPT)


def wait_ended(d, timeout=10.0, hold=False):
    """Waits for the door to end with exit code 0 (Door.wait: its goodbye and its error
    screen cut short unless hold)."""
    code = d.wait(timeout, hold=hold)
    assert code == 0
    return code


def status_minutes(d):
    """Minutes remaining as the status bar shows them (row 25, columns 71-73)."""
    return d.console.row(25)[70:73].strip()


def wait_status(d, check, timeout=5.0):
    """Waits until check(row 24, row 25) of the sysop's screen holds."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if check(d.console.row(24), d.console.row(25)):
            return
        time.sleep(0.05)
    raise AssertionError("status bar not as expected:\n" + d.console.text())


# System calls that sleep with a time-out of their own (x86-64): nanosleep,
# clock_nanosleep, select, pselect6, ppoll, epoll_wait; poll() when it has one.
TIMED_SLEEPS = {35, 230, 23, 270, 271, 232}
UNTIMED_POLL = (0xFFFFFFFF, 0x7FFFFFFF)


SIGNALS = "anon_inode:[signalfd]"


def ends_at_once(d, act, watching=None, cut_short_by=None, timeout=30.0):
    """act (a hang-up, a signal, a key) ends the door with exit code 0 and nothing of its
    waiting left to run: after act it sleeps in no call with a time-out (the rest of a
    pause, a poll until the next watch, a wait that ran on) and it does not spin (a door
    that read the caller's end of file over and over). watching: what the poll() it
    sleeps in when act comes must watch for input, so that act wakes that very call:
    "caller" (its descriptor, for a hang-up) or a descriptor's name in /proc (SIGNALS,
    for a signal). cut_short_by: a descriptor's name in /proc; a poll() with a time-out
    that watches it is let through (a wait for a child's end, which its end cuts short:
    "anon_inode:[pidfd]"). act comes once the door sleeps in a poll(). Returns the sleeps
    after act."""
    __tracebackhide__ = True
    deadline = time.monotonic() + timeout
    while not (polled := d.polled_for_input()):
        assert d.proc.poll() is None and time.monotonic() < deadline, "never in a poll()"
        time.sleep(0.002)
    if watching is not None:
        target = d.caller_target() if watching == "caller" else watching
        assert target in polled, f"the door sleeps with {target} unwatched: {polled}"
    code, sleeps, reads = d.follow_to_end(act, timeout)
    assert code == 0
    timed = [(number, ms) for number, ms, polled in sleeps
             if number in TIMED_SLEEPS or (ms not in (None, 0) + UNTIMED_POLL
                                           and cut_short_by not in polled)]
    assert not timed, f"the door slept on after the end came: {sleeps}"
    assert reads < 200, f"{reads} reads between the end and the exit"
    return sleeps
