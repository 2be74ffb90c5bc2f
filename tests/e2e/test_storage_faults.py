"""The files the door reads and writes on a machine that is not kind to it, through the
real binary: a drop file, the error log, MODUSER.DAT, the configuration file, a title
screen or PCBOARD.DAT that is a FIFO or a device; a disk that fills up while the door
writes; a MODUSER.DAT directory the door's user may not write, or none at all; symbolic
links planted by another user (never followed, to read or to write) and the sysop's own
links in the sysop's directory (followed); a drop file the door's user could read but not
write back; the users file gone in the middle of a PCBoard call.

The full-disk cases mount a tmpfs of 16 KiB (four pages) and fill it; they are skipped
where mounting is not allowed. The cases of another user need root: the door is run as
nobody, or the planted links are given to nobody."""

import os
import re
import shutil
import signal
import stat
import subprocess
import tempfile
import threading
import time
from pathlib import Path

import pytest

from harness import FAKETIME_LIB, KEYS, program_for_other_users
from support import (FIRST_PROMPT, RELOADS, WAGER_PROMPT, door_sys_lines, filler, game_files,
                     i16, node_dir, pcboard_sys_record, start, users_file_record,
                     wait_status, write_config, write_door_sys)

NOBODY = 65534
TRAP_LINE = rb"Karvelin: ERROR # +\d+  in Line \d+  ON \d\d-\d\d-\d{4} AT \d\d:\d\d:\d\d"

needs_root = pytest.mark.skipif(os.geteuid() != 0, reason="needs root: files of another user")


def ends_by_itself(d, timeout=15.0):
    """The door ends within timeout (its goodbye and its error screen cut short as
    Door.wait does). One that does not is sent SIGTERM, and the test fails saying whether
    even that ended it (the door blocked in a system call)."""
    try:
        return d.wait(timeout)
    except AssertionError:
        pass
    os.killpg(d.proc.pid, signal.SIGTERM)
    try:
        d.proc.wait(3)
        verdict = "it ended only at SIGTERM"
    except subprocess.TimeoutExpired:
        verdict = "SIGTERM did not end it either"
    raise AssertionError(f"the door hung ({verdict})")


def trap_lines(directory):
    path = Path(directory) / "KARVEL.ERR"
    return path.read_bytes().split(b"\r\n")[:-1] if path.exists() else []


def assert_trapped(directory, number, line):
    log = (Path(directory) / "KARVEL.ERR").read_bytes()
    assert re.fullmatch(rb"Karvelin: ERROR #  %d  in Line %d  ON 12-22-2026 AT 10:05:\d\d\r\n"
                        % (number, line), log), log


def end_at_first_prompt(d):
    """Past any message of the start-up to the first prompt, then F8; or the end."""
    deadline = time.monotonic() + 15
    while d.proc.poll() is None and not d.leaving() and time.monotonic() < deadline:
        screen = d.console.text()
        if FIRST_PROMPT in screen:
            d.key(KEYS["f8"])
            return
        if "Error reading" in screen:
            d.key(b"\r")
        time.sleep(0.05)


def caller_types(text):
    return lambda d: d.type(text)


def sysop_presses(key):
    return lambda d: d.key(KEYS[key])


# Steps for drive: what the caller's screen shows, and what then goes to the door.
THROUGH_INSTRUCTIONS = [(FIRST_PROMPT, caller_types(b"\r")),
                        ("INSTRUCTIONS", caller_types(b"\r"))]
TO_WAGER_THEN_F8 = THROUGH_INSTRUCTIONS + [(WAGER_PROMPT, sysop_presses("f8"))]


def drive(d, steps, timeout=15.0):
    """Runs the steps in order, each once its text is on the caller's screen; stops
    quietly when the door ends first (a trap on the way is what some cases expect)."""
    deadline = time.monotonic() + timeout
    for needle, act in steps:
        while needle not in d.caller.text():
            if d.proc.poll() is not None or d.leaving() or time.monotonic() > deadline:
                return
            time.sleep(0.05)
        act(d)


@pytest.fixture
def shared_dir():
    """A directory every user may enter (pytest's own are root's alone)."""
    path = Path(tempfile.mkdtemp(prefix="melodarc-faults-"))
    path.chmod(0o755)
    yield path
    shutil.rmtree(path, ignore_errors=True)


@pytest.fixture
def small_disk(tmp_path):
    """A tmpfs of four 4 KiB pages at tmp_path/disk, unmounted at the end."""
    disk = tmp_path / "disk"
    disk.mkdir()
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=16k,mode=0755", "tmpfs",
                              str(disk)], capture_output=True)
    if mounted.returncode != 0:
        pytest.skip("cannot mount a small tmpfs here: " + mounted.stderr.decode().strip())
    yield disk
    subprocess.run(["umount", "-l", str(disk)], check=False)


def fill(disk):
    """Fills the disk to its last byte; the filler's path, to free the room again."""
    filler_path = disk / "filler"
    with open(filler_path, "wb", buffering=0) as f:
        try:
            while True:
                f.write(b"\0" * 512)
        except OSError:
            pass
    return filler_path


def as_nobody(d):
    """before_start: the door's pseudo-terminals handed to nobody, who runs it; the fake
    clock is loaded into the door alone (nobody may not open the semaphore libfaketime
    would make in setpriv, which runs as root)."""
    for fd in d._slaves:
        os.fchown(fd, NOBODY, -1)
    d.env.pop("LD_PRELOAD", None)


def nobody_argv(*args):
    return ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", "--",
            "env", f"LD_PRELOAD={FAKETIME_LIB}", program_for_other_users()] + list(args)


# --- FIFOs and devices: never a hang, never a write into one

def hold_open(path):
    """A silent BBS that holds the FIFO open for reading and writing and never writes."""
    return os.open(path, os.O_RDWR | os.O_NONBLOCK)


def fifo_door_sys(tmp):
    node_dir(tmp, door_sys=False)
    os.mkfifo(tmp / "DOOR.SYS")
    return 30, ["DOOR.SYS"], []


def fifo_door_sys_held(tmp):
    node_dir(tmp, door_sys=False)
    os.mkfifo(tmp / "DOOR.SYS")
    return 30, ["DOOR.SYS"], [hold_open(tmp / "DOOR.SYS")]


def device_door_sys(tmp):
    node_dir(tmp, door_sys=False)
    os.symlink("/dev/null", tmp / "DOOR.SYS")    # root's own link: only the device counts
    return 30, [], []


def fifo_configuration(tmp):
    node_dir(tmp)
    os.remove(tmp / "door.cfg")
    os.mkfifo(tmp / "door.cfg")
    return 10, ["door.cfg"], [hold_open(tmp / "door.cfg")]


def fifo_title_screens(tmp):
    node_dir(tmp)
    for name in ("ansi.mus", "ascii.mus"):
        os.remove(tmp / name)
        os.mkfifo(tmp / name)
    return None, ["ansi.mus", "ascii.mus"], [hold_open(tmp / "ansi.mus"),
                                             hold_open(tmp / "ascii.mus")]


def fifo_pcboard_dat(tmp):
    game_files(tmp)
    (tmp / "PCBOARD.SYS").write_bytes(bytes(pcboard_sys_record()))
    os.mkfifo(tmp / "PCBOARD.DAT")
    write_config(tmp / "door.cfg", str(tmp / "PCBOARD.SYS"), moduser_dir=str(tmp))
    return 60, ["PCBOARD.DAT"], [hold_open(tmp / "PCBOARD.DAT")]


FIFO_READS = {
    "DOOR.SYS a FIFO": fifo_door_sys,
    "DOOR.SYS a FIFO the BBS holds open": fifo_door_sys_held,
    "DOOR.SYS a character device": device_door_sys,
    "configuration file a FIFO": fifo_configuration,
    "title screens FIFOs": fifo_title_screens,
    "PCBOARD.DAT a FIFO": fifo_pcboard_dat,
}


@pytest.mark.parametrize("make", list(FIFO_READS.values()), ids=list(FIFO_READS))
def test_a_fifo_or_device_to_read_is_refused_and_never_holds_the_door(door, tmp_path, make):
    line, fifos, held = make(tmp_path)
    d = start(door, tmp_path)
    threading.Thread(target=end_at_first_prompt, args=(d,), daemon=True).start()
    try:
        assert ends_by_itself(d) == 0
        for name in fifos:
            assert stat.S_ISFIFO(os.lstat(tmp_path / name).st_mode), f"{name} was replaced"
        for fd in held:
            with pytest.raises(BlockingIOError):
                os.read(fd, 4096)                 # empty: the door wrote nothing into it
    finally:
        for fd in held:
            os.close(fd)
    log = trap_lines(tmp_path)
    assert len(log) == 1 and re.fullmatch(TRAP_LINE, log[0]), log
    number, at = map(int, re.search(rb"# +(\d+)  in Line (\d+)", log[0]).groups())
    assert number == 75, log[0]          # what the door's table gives ENXIO: no file to use
    if line is not None:
        assert at == line, log[0]


@pytest.mark.parametrize("what", ["KARVEL.ERR", "MODUSER.DAT"])
def test_a_fifo_to_write_is_refused_and_never_holds_the_door(door, tmp_path, what):
    if what == "MODUSER.DAT":
        node_dir(tmp_path)
    os.mkfifo(tmp_path / what)      # KARVEL.ERR: without a configuration file, a trap logs
    d = start(door, tmp_path)
    threading.Thread(target=drive, args=(d, TO_WAGER_THEN_F8), daemon=True).start()
    assert ends_by_itself(d) == 0
    assert stat.S_ISFIFO(os.lstat(tmp_path / what).st_mode), f"{what} is no FIFO any more"
    if what == "MODUSER.DAT":
        assert_trapped(tmp_path, 75, 2010)


# --- a full disk: the old content stays whole, every log line is whole

def test_door_sys_written_back_larger_on_a_full_disk_keeps_its_old_content(door, tmp_path,
                                                                         small_disk):
    # Read with LF and written back with CR LF: 52 bytes more, and the file ends 40 bytes
    # short of its first page, so the write-back needs a page the full disk has not got.
    node_dir(tmp_path, door_sys=False)
    lines = door_sys_lines({19: "0"})        # no minutes left: the call ends at once
    lines[49] += "." * (4096 - 40 - sum(len(l) + 1 for l in lines))
    old = "".join(l + "\n" for l in lines).encode("cp437")
    assert len(old) == 4056
    (small_disk / "DOOR.SYS").write_bytes(old)
    write_config(tmp_path / "door.cfg", str(small_disk / "DOOR.SYS"), moduser_dir=str(tmp_path))
    fill(small_disk)
    d = start(door, tmp_path)
    assert ends_by_itself(d) == 0
    assert (small_disk / "DOOR.SYS").read_bytes() == old, "DOOR.SYS lost its old content"
    assert_trapped(tmp_path, 61, 9919)


def test_a_log_line_that_does_not_fit_is_taken_back_and_the_next_is_whole(door, small_disk):
    # KARVEL.ERR ends 20 bytes before its page does: the next trap line (62 bytes) finds
    # no room past them. A second call, after room was made, logs again.
    old = b"x" * 4074 + b"\r\n"
    (small_disk / "KARVEL.ERR").write_bytes(old)
    filler_path = fill(small_disk)
    d = start(door, small_disk, faketime=None)   # no configuration file: a trap
    assert ends_by_itself(d) == 0
    filler_path.unlink()
    d2 = start(door, small_disk, faketime=None)
    assert ends_by_itself(d2) == 0
    log = (small_disk / "KARVEL.ERR").read_bytes()
    assert log.startswith(old) and log.endswith(b"\r\n"), log[-200:]
    new = log[len(old):].split(b"\r\n")[:-1]
    assert len(new) == 1 and re.fullmatch(TRAP_LINE, new[0]), new  # the first could not stay


def test_a_log_that_does_not_end_in_a_line_end_gets_one_first(door, tmp_path):
    (tmp_path / "KARVEL.ERR").write_bytes(b"the sysop's own note, no line end")
    d = start(door, tmp_path)
    assert ends_by_itself(d) == 0
    lines = trap_lines(tmp_path)
    assert lines[0] == b"the sysop's own note, no line end"
    assert len(lines) == 2 and re.fullmatch(TRAP_LINE, lines[1]), lines


def test_moduser_on_a_full_disk_keeps_the_old_file(door, tmp_path, small_disk):
    node_dir(tmp_path)
    write_config(tmp_path / "door.cfg", str(tmp_path / "DOOR.SYS"), moduser_dir=str(small_disk))
    (small_disk / "MODUSER.DAT").write_bytes(b" 25\r\n")
    fill(small_disk)
    d = start(door, tmp_path)
    threading.Thread(target=drive, args=(d, THROUGH_INSTRUCTIONS), daemon=True).start()
    assert ends_by_itself(d) == 0
    assert (small_disk / "MODUSER.DAT").read_bytes() == b" 25\r\n"
    assert_trapped(tmp_path, 61, 2010)
    assert sorted(p.name for p in small_disk.iterdir()) == ["MODUSER.DAT", "filler"]


# --- MODUSER.DAT: its directory, its owner and mode, a directory the door may not write

def play_to_wager_then_f8(door, directory, **kwargs):
    d = start(door, directory, **kwargs)
    threading.Thread(target=drive, args=(d, TO_WAGER_THEN_F8), daemon=True).start()
    assert ends_by_itself(d) == 0
    return d


@needs_root
def test_moduser_in_a_directory_the_door_may_not_write_is_rewritten_in_place(door, shared_dir):
    # The node directory is root's; nobody runs the door and owns the files it writes.
    node_dir(shared_dir)
    (shared_dir / "MODUSER.DAT").write_bytes(b"-1000 and more\r\n")
    for name in ("MODUSER.DAT", "DOOR.SYS", "music.dat"):
        os.chown(shared_dir / name, NOBODY, NOBODY)
    inode = os.stat(shared_dir / "MODUSER.DAT").st_ino
    d = play_to_wager_then_f8(door, shared_dir, before_start=as_nobody,
                              argv=nobody_argv("door.cfg", "*100"))
    assert RELOADS in d.caller.text()
    assert (shared_dir / "MODUSER.DAT").read_bytes() == b" 0\r\n"
    assert os.stat(shared_dir / "MODUSER.DAT").st_ino == inode


@needs_root
def test_moduser_replaced_keeps_its_owner_group_and_mode(door, tmp_path):
    node_dir(tmp_path)
    (tmp_path / "MODUSER.DAT").write_bytes(b" 7\r\n")
    os.chown(tmp_path / "MODUSER.DAT", NOBODY, NOBODY)
    os.chmod(tmp_path / "MODUSER.DAT", 0o664)
    play_to_wager_then_f8(door, tmp_path)
    st = os.stat(tmp_path / "MODUSER.DAT")
    assert (tmp_path / "MODUSER.DAT").read_bytes() == b" 0\r\n"
    assert (st.st_uid, st.st_gid, stat.S_IMODE(st.st_mode)) == (NOBODY, NOBODY, 0o664)


def test_a_missing_moduser_directory_is_made_when_its_parent_exists(door, tmp_path):
    node_dir(tmp_path)
    write_config(tmp_path / "door.cfg", str(tmp_path / "DOOR.SYS"),
                 moduser_dir=str(tmp_path / "node1"))
    old_mask = os.umask(0o022)
    try:
        play_to_wager_then_f8(door, tmp_path)
    finally:
        os.umask(old_mask)
    assert stat.S_IMODE(os.stat(tmp_path / "node1").st_mode) == 0o755
    assert (tmp_path / "node1" / "MODUSER.DAT").read_bytes() == b" 0\r\n"
    assert not (tmp_path / "KARVEL.ERR").exists()


def test_a_moduser_directory_without_its_parent_is_path_not_found(door, tmp_path):
    node_dir(tmp_path)
    write_config(tmp_path / "door.cfg", str(tmp_path / "DOOR.SYS"),
                 moduser_dir=str(tmp_path / "bbs" / "node1"))
    play_to_wager_then_f8(door, tmp_path)
    assert_trapped(tmp_path, 76, 2010)
    assert not (tmp_path / "bbs").exists()


# --- symbolic links planted by another user: never followed

def planted(link, target, owner):
    os.symlink(target, link)
    os.lchown(link, owner, owner)


def outside(tmp):
    """A file outside the door's directories, where a planted link points."""
    (tmp / "outside").mkdir()
    target = tmp / "outside" / "precious"
    target.write_bytes(b"not the door's\n")
    return target


def link_moduser(tmp, owner):
    node_dir(tmp)
    target = outside(tmp)
    planted(tmp / "MODUSER.DAT", target, owner)
    return target, 2010, TO_WAGER_THEN_F8


def link_door_sys(tmp, owner):
    node_dir(tmp)
    target = outside(tmp)
    os.replace(tmp / "DOOR.SYS", target)
    planted(tmp / "DOOR.SYS", target, owner)
    return target, 30, [(FIRST_PROMPT, sysop_presses("f8"))]


def link_node_directory(tmp, owner):
    game_files(tmp)
    (tmp / "outside").mkdir()
    write_door_sys(tmp / "outside" / "DOOR.SYS")
    planted(tmp / "node1", tmp / "outside", owner)
    write_config(tmp / "door.cfg", str(tmp / "node1" / "DOOR.SYS"), moduser_dir=str(tmp))
    return tmp / "outside" / "DOOR.SYS", 30, [(FIRST_PROMPT, sysop_presses("f8"))]


def link_karvel_err(tmp, owner):
    target = outside(tmp)
    planted(tmp / "KARVEL.ERR", target, owner)     # no configuration file: a trap
    return target, None, []


def pcboard_node(tmp):
    """PCBOARD.SYS, PCBOARD.DAT and the users file, the caller as record 2."""
    game_files(tmp)
    (tmp / "PCBOARD.SYS").write_bytes(bytes(pcboard_sys_record()))
    lines = ["line %d" % n for n in range(1, 121)]
    lines[28] = str(tmp / "USERS")
    (tmp / "PCBOARD.DAT").write_bytes(("\r\n".join(lines) + "\r\n").encode())
    users = filler(3 * 400, 5)
    caller = users[400:800]
    users_file_record(caller, "SPRINGFIELD, IL", "555-765-4321", "555-123-4567", "N",
                      "A good caller", "991231")
    users[400:800] = caller
    (tmp / "USERS").write_bytes(bytes(users))
    write_config(tmp / "door.cfg", str(tmp / "PCBOARD.SYS"), moduser_dir=str(tmp))


def link_pcboard_sys(tmp, owner):
    pcboard_node(tmp)
    target = outside(tmp)
    os.replace(tmp / "PCBOARD.SYS", target)
    planted(tmp / "PCBOARD.SYS", target, owner)
    return target, 50, [(FIRST_PROMPT, sysop_presses("f8"))]


def link_users_file(tmp, owner):
    pcboard_node(tmp)
    target = outside(tmp)
    os.replace(tmp / "USERS", target)
    planted(tmp / "USERS", target, owner)
    # The sysop's Right arrow: a security level to write back into the caller's record.
    return target, 70, [(FIRST_PROMPT, sysop_presses("right")),
                        (FIRST_PROMPT, sysop_presses("f8"))]


LINKS = {
    "MODUSER.DAT": link_moduser,
    "DOOR.SYS": link_door_sys,
    "the node directory": link_node_directory,
    "KARVEL.ERR": link_karvel_err,
    "PCBOARD.SYS": link_pcboard_sys,
    "the users file": link_users_file,
}


@needs_root
@pytest.mark.parametrize("make", list(LINKS.values()), ids=list(LINKS))
def test_a_link_planted_by_another_user_is_never_followed(door, tmp_path, make):
    # The drop file and the files it brings along are refused as they are read: the call
    # ends at its start, at the reader's line, before a game it could not hand back.
    target, line, steps = make(tmp_path, NOBODY)
    before = target.read_bytes()
    d = start(door, tmp_path)
    threading.Thread(target=drive, args=(d, steps), daemon=True).start()
    assert ends_by_itself(d) == 0
    assert target.read_bytes() == before, "written through the planted link"
    if line is not None:
        assert_trapped(tmp_path, 70, line)
        if line != 2010:
            assert FIRST_PROMPT not in d.caller.text(), "the call was played"
        told = (tmp_path / "stderr.log").read_bytes()
        assert b"does not follow the symbolic link" in told, told


@pytest.mark.parametrize("make", [link_moduser, link_door_sys, link_node_directory,
                                  link_karvel_err],
                         ids=["MODUSER.DAT", "DOOR.SYS", "the node directory", "KARVEL.ERR"])
def test_a_link_of_the_doors_own_user_is_followed(door, tmp_path, make):
    target, _, steps = make(tmp_path, os.geteuid())
    before = target.read_bytes()
    d = start(door, tmp_path)
    threading.Thread(target=drive, args=(d, steps), daemon=True).start()
    assert ends_by_itself(d) == 0
    assert target.read_bytes() != before


SYSOP = 4242  # an ordinary user who owns /bbs, not the BBS's user the door runs as


def sysops_bbs(shared, door_sys_owner=NOBODY):
    """A BBS tree of the sysop's, reached by the BBS's user (nobody): shared/bbs belongs
    to the sysop and holds the sysop's links to the node and MODUSER.DAT directories,
    which belong to nobody; the door's own directory shared/door is nobody's. DOOR.SYS
    is written with LF line ends, so its write-back (CR LF) shows. The door's directory."""
    bbs, data, door_dir = shared / "bbs", shared / "data", shared / "door"
    for path, owner in ((bbs, SYSOP), (data, 0), (data / "node1", NOBODY),
                        (data / "mod", NOBODY), (door_dir, NOBODY)):
        path.mkdir(mode=0o755)
        os.chown(path, owner, owner)
    write_door_sys(data / "node1" / "DOOR.SYS", line_end="\n")
    os.chown(data / "node1" / "DOOR.SYS", door_sys_owner, door_sys_owner)
    planted(bbs / "node1", data / "node1", SYSOP)
    planted(bbs / "moduser", data / "mod", SYSOP)
    game_files(door_dir)
    write_config(door_dir / "door.cfg", str(bbs / "node1" / "DOOR.SYS"),
                 moduser_dir=str(bbs / "moduser"))
    for name in os.listdir(door_dir):
        os.chown(door_dir / name, NOBODY, NOBODY)
    return door_dir


def check_as_nobody(door_dir):
    """melodarc check as the BBS's user: {item: status word} of its lines."""
    p = subprocess.run([program_for_other_users(), "check", "door.cfg", "/FD", "*100"],
                       cwd=door_dir, stdin=subprocess.DEVNULL, capture_output=True, timeout=20,
                       user=NOBODY, group=NOBODY, extra_groups=[])
    lines = p.stdout.decode("latin-1").splitlines()[:-1]
    return {line[6:25].strip(): line[:6].strip() for line in lines}, p.stdout.decode("latin-1")


@needs_root
def test_the_sysops_own_links_in_the_sysops_own_directory_serve_the_bbs_user(door, shared_dir):
    door_dir = sysops_bbs(shared_dir)
    found, output = check_as_nobody(door_dir)
    assert found["drop file"] == "ok" and found["MODUSER.DAT"] == "ok", output
    d = play_to_wager_then_f8(door, door_dir, before_start=as_nobody,
                              argv=nobody_argv("door.cfg", "*100"))
    assert RELOADS in d.caller.text()
    assert not (door_dir / "KARVEL.ERR").exists(), (door_dir / "KARVEL.ERR").read_bytes()
    written = (shared_dir / "data" / "node1" / "DOOR.SYS").read_bytes()
    assert written.startswith(b"COM1:\r\n") and written.count(b"\r\n") == 52, written
    assert (shared_dir / "data" / "mod" / "MODUSER.DAT").read_bytes() == b" 0\r\n"


@needs_root
def test_a_drop_file_the_door_may_not_write_back_fails_the_call_at_its_start(door, shared_dir):
    # DOOR.SYS is root's, readable by all: the BBS's user could read it but never hand
    # it back, so no game is played to lose its minutes at the end.
    door_dir = sysops_bbs(shared_dir, door_sys_owner=0)
    before = (shared_dir / "data" / "node1" / "DOOR.SYS").read_bytes()
    found, output = check_as_nobody(door_dir)
    assert found["drop file"] == "FAIL" and "may not write the drop file" in output, output
    d = play_to_wager_then_f8(door, door_dir, before_start=as_nobody,
                              argv=nobody_argv("door.cfg", "*100"))
    assert FIRST_PROMPT not in d.caller.text(), "the call was played"
    assert_trapped(door_dir, 70, 9919)
    told = (door_dir / "stderr.log").read_bytes()
    assert b"user nobody may not write the drop file" in told, told
    assert (shared_dir / "data" / "node1" / "DOOR.SYS").read_bytes() == before


@needs_root
def test_a_root_door_sends_no_file_through_a_title_screen_link_anyone_could_plant(door,
                                                                                tmp_path):
    # The door's directory is world-writable and sticky, as /tmp: links there are not
    # followed, whoever owns them, so a root-only file never reaches the caller.
    node_dir(tmp_path)
    os.chmod(tmp_path, 0o1777)
    secret = tmp_path / "outside"
    secret.mkdir(mode=0o700)
    (secret / "shadow").write_bytes(b"ROOT ONLY SECRET\r\n")
    os.chmod(secret / "shadow", 0o600)
    for name in ("ansi.mus", "ascii.mus"):
        os.remove(tmp_path / name)
        planted(tmp_path / name, secret / "shadow", NOBODY)
    d = start(door, tmp_path)
    threading.Thread(target=end_at_first_prompt, args=(d,), daemon=True).start()
    assert ends_by_itself(d) == 0
    assert "ROOT ONLY SECRET" not in d.caller.text()
    assert "ROOT ONLY SECRET" not in d.console.text()
    log = trap_lines(tmp_path)
    assert len(log) == 1 and b"ERROR #  70 " in log[0], log


# --- the users file gone during a PCBoard call

def test_pcboard_sys_is_written_back_when_the_users_file_vanished(door, tmp_path):
    pcboard_node(tmp_path)
    d = start(door, tmp_path)
    d.console.wait_for(FIRST_PROMPT)
    os.remove(tmp_path / "USERS")
    d.key(KEYS["up"])                          # five minutes more than the file's 60
    wait_status(d, lambda r24, r25: r25[70:73].strip() == "65")
    d.key(KEYS["f8"])
    assert ends_by_itself(d) == 0
    written = (tmp_path / "PCBOARD.SYS").read_bytes()
    assert written[109:111] == i16(65) and written[54:56] == i16(20), written[:128]
    assert not (tmp_path / "USERS").exists()
    assert_trapped(tmp_path, 53, 9921)         # the users file's own failure
