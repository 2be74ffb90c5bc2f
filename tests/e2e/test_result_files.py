"""The files that keep a call's result, when the door's user may not write them: root's
files left in the door's directory by a sysop's LOCAL game, or a door directory that is
not the BBS user's. The check fails each of them with the words the call would use; the
call plays on, and tells the sysop on standard error what it lost and what to change. A
LOCAL game that root plays in the BBS user's directory leaves no file that user cannot
write. The BBS's user is nobody; those cases need root. A score file that the next call
will set aside is a warning of the check."""

import os
import re
import shutil
import subprocess
import tempfile
from pathlib import Path

import pytest

from harness import BINARY, FAKETIME_LIB, KEYS, program_for_other_users
from support import (FIRST_PROMPT, RELOADS, WAGER_PROMPT, node_dir, start, to_wager_prompt,
                     wait_ended, write_config)

NOBODY = 65534

needs_root = pytest.mark.skipif(os.geteuid() != 0, reason="needs root: files of another user")


@pytest.fixture
def shared():
    """A directory every user may enter (pytest's own are root's alone)."""
    path = Path(tempfile.mkdtemp(prefix="melodarc-results-"))
    path.chmod(0o755)
    yield path
    shutil.rmtree(path, ignore_errors=True)


def give(paths, uid):
    for path in paths:
        os.chown(path, uid, uid)


def door_directory(root, owner):
    """The door's directory of owner under root: the node's files, each the BBS user's
    where the call writes it; MODUSER.DAT and the monitor socket in node1, nobody's."""
    door = root / "door"
    door.mkdir(mode=0o755)
    node_dir(door)
    node = root / "node1"
    node.mkdir(mode=0o755)
    write_config(door / "door.cfg", str(door / "DOOR.SYS"), moduser_dir=str(node))
    give([door], owner)
    give([node, door / "DOOR.SYS"], NOBODY)
    return door, node


def as_nobody(d):
    """before_start: the door's terminals handed to nobody; the fake clock loaded into
    the door alone (nobody may not open the semaphore libfaketime would make as root)."""
    for fd in d._slaves:
        os.fchown(fd, NOBODY, -1)
    d.env.pop("LD_PRELOAD", None)


def call_as_nobody(door, directory, node):
    argv = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", "--", "env",
            f"LD_PRELOAD={FAKETIME_LIB}", program_for_other_users(), "door.cfg", "*100"]
    d = start(door, directory, before_start=as_nobody, argv=argv,
              env={"KARVEL_MONITOR": str(node / "melodarc-node%N.sock")})
    to_wager_prompt(d)
    d.key(KEYS["f8"])
    wait_ended(d, timeout=15)
    assert RELOADS in d.caller.text()          # the call ended as it would have
    return (directory / "stderr.log").read_bytes().decode("latin-1").splitlines()


def run_check(directory, user=None):
    """{item: (status, text)} of melodarc check, as user (or this one), and its exit status."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("KARVEL_")}
    program = BINARY if user is None else program_for_other_users()
    p = subprocess.run([program, "check", "door.cfg", "/FD", "*100"], cwd=directory, env=env,
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=20, user=user,
                       group=user, extra_groups=[] if user is not None else None)
    found = {}
    for line in p.stdout.decode("latin-1").splitlines()[:-1]:
        found[line[6:25].strip()] = (line[:6].strip(), line[25:])
    return p.returncode, found


def check_as_nobody(directory):
    return run_check(directory, NOBODY)


def trap_lines(directory):
    path = directory / "KARVEL.ERR"
    text = path.read_bytes().decode() if path.exists() else ""
    return re.findall(r"ERROR #  (\d+)  in Line (\d+)  ON 12-22-2026", text)


OLD_SCORES = (b"# Melodarc scores since 2026-12-01 00:00:00\r\n"
              b"2026-12  2026-12-02 09:00:00     1      1      2      1             +5  SysOp\r\n")


def roots_files_from_a_local_game(root):
    door, node = door_directory(root, NOBODY)
    (door / "melodarc.log").write_bytes(b"an old line\r\n")
    (door / "melodarc.scores").write_bytes(OLD_SCORES)
    (door / "melodarc.scores.lock").write_bytes(b"")
    return door, node


def a_directory_not_the_bbs_users(root):
    return door_directory(root, 0)


def lost(name, door, what):
    return (f"melodarc: user nobody may not write {name} in {door}, so this call's {what}: give "
            f"that user the directory and ")


def karvel_err(door):
    return (f"melodarc: user nobody may not write the error log KARVEL.ERR in {door}, so the "
            "door's failures reach standard error only: give that user the directory and "
            f"KARVEL.ERR (chown nobody: {door} {door}/KARVEL.ERR)")


GAME, LOG = "game is not in the score file", "line in the game log is lost"

# A set-up; the check's verdict on each result file; the lines the call writes to
# standard error (the start of each), and the call's lines in KARVEL.ERR.
LOSING = [
    pytest.param(roots_files_from_a_local_game,
                 {"score file": "FAIL", "score file lock": "ok", "game log": "FAIL",
                  "KARVEL.ERR": "ok"},
                 lambda door: [lost("melodarc.log", door, LOG),
                               lost("melodarc.scores", door, GAME)],
                 [("70", "2050"), ("70", "2040")], id="roots-files-from-a-local-game"),
    pytest.param(a_directory_not_the_bbs_users,
                 {"score file": "FAIL", "score file lock": "FAIL", "game log": "FAIL",
                  "KARVEL.ERR": "WARN"},
                 lambda door: [lost("melodarc.log", door, LOG), karvel_err(door),
                               lost("melodarc.scores.lock", door, GAME)],
                 [], id="a-door-directory-not-the-bbs-users"),
]


@needs_root
@pytest.mark.parametrize("make,verdicts,told,trapped", LOSING)
def test_a_result_the_call_would_lose_fails_the_check_and_is_told(door, shared, make, verdicts,
                                                                  told, trapped):
    directory, node = make(shared)
    status, found = check_as_nobody(directory)
    assert status == 1, found
    assert {item: found[item][0] for item in verdicts} == verdicts, found
    for item, verdict in verdicts.items():
        if verdict != "ok":
            assert found[item][1].startswith(
                {"score file": lost("melodarc.scores", directory, GAME),
                 "score file lock": lost("melodarc.scores.lock", directory, GAME),
                 "game log": lost("melodarc.log", directory, LOG),
                 "KARVEL.ERR": karvel_err(directory)}[item][len("melodarc: "):]), found[item]

    # Run as root in nobody's directory, the check judges for nobody and says the same.
    if directory.stat().st_uid == NOBODY:
        status, as_root = run_check(directory)
        assert status == 1, as_root
        for item, verdict in verdicts.items():
            assert as_root[item][0] == verdict, as_root[item]
            if verdict != "ok":
                assert as_root[item][1] == found[item][1]
            else:
                assert as_root[item][1].endswith("(judged for user nobody, who owns the door's "
                                                 "directory: root may write everything)")

    lines = call_as_nobody(door, directory, node)
    expected = told(directory)
    assert len(lines) == len(expected), lines
    for line, start_of_line in zip(lines, expected):
        assert line.startswith(start_of_line), (line, start_of_line)
    # Each line the call writes, the check has said before.
    checked = {text for _, text in found.values()}
    for line in lines:
        assert line[len("melodarc: "):] in checked, (line, found)
    assert trap_lines(directory) == trapped
    assert (node / "MODUSER.DAT").read_bytes() == b" 0\r\n"
    if (directory / "melodarc.scores").exists():
        assert (directory / "melodarc.scores").read_bytes() == OLD_SCORES


@needs_root
def test_roots_local_game_in_the_bbs_users_directory_leaves_it_the_files(door, shared):
    directory, node = door_directory(shared, NOBODY)
    d = door(["LOCAL", "*100"], cwd=directory, caller=None)
    d.console.wait_for(FIRST_PROMPT)
    d.key(b"\r")
    d.console.wait_for("INSTRUCTIONS")
    d.key(b"\r")
    d.console.wait_for(WAGER_PROMPT)
    d.key(b"0\r")
    assert d.wait(timeout=15) == 0
    made = ["melodarc.log", "melodarc.scores", "melodarc.scores.lock", "MODUSER.DAT"]
    for name in made:
        st = os.stat(directory / name)
        assert (st.st_uid, st.st_gid) == (NOBODY, NOBODY), name

    for status, found in (check_as_nobody(directory), run_check(directory)):
        assert [found[item][0] for item in ("score file", "score file lock", "game log",
                                            "KARVEL.ERR")] == ["ok"] * 4, found
    assert call_as_nobody(door, directory, node) == []
    log = (directory / "melodarc.log").read_bytes().decode().splitlines()
    assert [l.split(" caller ")[1] for l in log] == ["SysOp", "Jane Caller"]
    assert not (directory / "KARVEL.ERR").exists()


# A score file the next call sets aside (a call keeps its game all the same): a warning.
ASIDE = [
    pytest.param(lambda path: path.write_bytes(OLD_SCORES + b"2026-12 garbage\r\n"),
                 "melodarc.scores line 3 (", id="damaged"),
    pytest.param(lambda path: os.truncate(path, 48 * 2**20 + 1),
                 "melodarc.scores is larger than the 48 MiB a score file may grow to: the next "
                 "call sets it aside", id="outgrown"),
]


@pytest.mark.parametrize("spoil,words", ASIDE)
def test_a_score_file_the_next_call_sets_aside_is_a_warning(tmp_path, spoil, words):
    node_dir(tmp_path)
    (tmp_path / "melodarc.scores").write_bytes(OLD_SCORES)
    spoil(tmp_path / "melodarc.scores")
    status, found = run_check(tmp_path)
    assert found["score file"][0] == "WARN" and words in found["score file"][1], found
    assert status == 0, found


# A score file past its limit: the call's game begins a new one, and the old file is kept.
def test_an_outgrown_score_file_is_set_aside_and_the_game_recorded(door, tmp_path):
    node_dir(tmp_path)
    (tmp_path / "melodarc.scores").write_bytes(OLD_SCORES)
    os.truncate(tmp_path / "melodarc.scores", 48 * 2**20 + 1)
    d = start(door, tmp_path, args=("door.cfg", "/FD", "*100"), caller="stdio", console=False)
    to_wager_prompt(d)
    d.type(b"0\r")
    wait_ended(d)
    aside = [p for p in os.listdir(tmp_path) if p.startswith("melodarc.scores.damaged-")]
    assert len(aside) == 1 and os.path.getsize(tmp_path / aside[0]) == 48 * 2**20 + 1
    records = [l for l in (tmp_path / "melodarc.scores").read_bytes().decode().splitlines()
               if not l.startswith("#")]
    assert len(records) == 1 and records[0].endswith("  Jane Caller"), records
    assert (tmp_path / "stderr.log").read_text() == (
        "melodarc: melodarc.scores (larger than the 48 MiB a score file may grow to): kept as "
        f"{aside[0]}, a new score file begun\n")
    assert trap_lines(tmp_path) == [("7", "2040")]
