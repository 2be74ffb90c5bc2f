"""`melodarc check` and the failures that speak, on real files: a table of broken set-ups,
each checked the way a sysop runs the check and then called the way a BBS starts the
door. The check names the item and what to change; the call ends with the same line on
standard error and its number in KARVEL.ERR; the check changes no file."""

import os
import re
import shutil
import subprocess
import tempfile

import pytest

from harness import BINARY, program_for_other_users
from support import (FIRST_PROMPT, NOW, node_dir, start, to_wager_prompt, write_config,
                     write_door_sys)

NOT_AVAILABLE = "Sorry, this door is not available right now. The sysop has been told."


def clean_env(extra=None):
    env = {k: v for k, v in os.environ.items() if not k.startswith("KARVEL_")}
    env.update(extra or {})
    return env


def run_check(cwd, args, env=None, user=None):
    """(exit status, {item: (status, text)}, whole output) of melodarc check."""
    program = BINARY if user is None else program_for_other_users()
    p = subprocess.run([program, "check"] + list(args), cwd=cwd, env=clean_env(env),
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=20, user=user,
                       group=user, extra_groups=[] if user is not None else None)
    found = {}
    lines = p.stdout.decode("latin-1").splitlines()
    for line in lines[:-1]:
        status, item, text = line[:6].strip(), line[6:25].strip(), line[25:]
        found.setdefault(item, (status, text))
    return p.returncode, found, p.stdout.decode("latin-1") + p.stderr.decode("latin-1")


def snapshot(directory):
    """Every file under directory with its bytes, mode and modification time."""
    seen = {}
    for root, _, files in os.walk(directory):
        for name in files:
            path = os.path.join(root, name)
            st = os.lstat(path)
            with open(path, "rb") as f:
                seen[path] = (f.read(), st.st_mode, st.st_mtime_ns)
    return seen


def door32(tmp, comm_type, handle):
    (tmp / "DOOR32.SYS").write_bytes(
        ("\r\n".join([str(comm_type), str(handle), "38400", "Test BBS 1.0", "42",
                      "Jane Caller", "Janie", "30", "60", "1", "3"]) + "\r\n").encode())
    write_config(tmp / "door.cfg", str(tmp / "DOOR32.SYS"), moduser_dir=str(tmp))


def config_lines(tmp, count):
    lines = [str(tmp / "DOOR.SYS"), "Test BBS", "Jane", "Doe", str(tmp)][:count]
    (tmp / "door.cfg").write_bytes(("\r\n".join(lines) + "\r\n").encode())


def moduser_dir(tmp, directory):
    write_config(tmp / "door.cfg", str(tmp / "DOOR.SYS"), moduser_dir=str(directory))


def planted_by_nobody(link, target):
    """A symbolic link another user put in the door's directory (root's alone)."""
    os.symlink(target, link)
    os.lchown(link, 65534, 65534)


def drop_file_through_a_planted_link(tmp):
    (tmp / "bbs").mkdir()
    os.replace(tmp / "DOOR.SYS", tmp / "bbs" / "DOOR.SYS")
    planted_by_nobody(tmp / "DOOR.SYS", tmp / "bbs" / "DOOR.SYS")


def moduser_through_a_planted_link(tmp):
    (tmp / "elsewhere").mkdir()
    planted_by_nobody(tmp / "node1", tmp / "elsewhere")
    moduser_dir(tmp, tmp / "node1")


def configuration_over_the_read_limit(tmp):
    with open(tmp / "door.cfg", "r+b") as f:
        f.truncate((64 << 20) + 1)         # its lines, then zeros: sparse, no disk used


def drop_file_path_beyond_path_max(tmp):
    # 256 KiB of directories on line 1: refused at once, its memory no square of its length.
    write_config(tmp / "door.cfg", str(tmp) + "/node" * 52429 + "/DOOR.SYS",
                 moduser_dir=str(tmp))


needs_root = pytest.mark.skipif(os.geteuid() != 0, reason="needs root: a link of another user")


# A set-up, the command line and environment of the call, the item the check fails (or
# None), the words of its line, and the call's KARVEL.ERR number and line. The door's
# own words for the failure are the same in the check and on the call's standard error.
BROKEN = [
    pytest.param(lambda tmp: (tmp / "door.cfg").unlink(), ["door.cfg", "/FD", "*100"], {},
                 "configuration file", "door.cfg does not exist", (53, 10),
                 id="configuration-file-missing"),
    pytest.param(lambda tmp: config_lines(tmp, 3), ["door.cfg", "/FD", "*100"], {},
                 "configuration file", "has 3 lines, fewer than 4", (62, 10),
                 id="configuration-of-three-lines"),
    pytest.param(lambda tmp: config_lines(tmp, 4), ["door.cfg", "/FD", "*100"], {},
                 "configuration file", "ends after line 4: add line 5, the directory for "
                 "MODUSER.DAT", (62, 2000), id="configuration-of-four-lines"),
    pytest.param(lambda tmp: write_config(tmp / "door.cfg", str(tmp / "exitinfo.bbs")),
                 ["door.cfg", "/FD", "*100"], {}, "drop file",
                 "is of no format the door reads: name one of USERS.SYS, PCBOARD.SYS, DOOR.SYS, "
                 "DOOR32.SYS, CALLINFO.BBS", (64, 12), id="unknown-drop-file-name"),
    pytest.param(lambda tmp: ((tmp / "plain").write_bytes(b"x"),
                              moduser_dir(tmp, tmp / "plain" / "bbs" / "node1")),
                 ["door.cfg", "/FD", "*100"], {}, "MODUSER.DAT",
                 "/plain/bbs/node1 (named in door.cfg) cannot be made: ", (76, 2010),
                 id="moduser-directory-below-a-plain-file"),
    pytest.param(lambda tmp: door32(tmp, 0, 0), ["door.cfg", "*100"], {}, "connection",
                 "DOOR32.SYS says comm type 0 (local) and the command line has no /FD. Add /FD",
                 (68, 21), id="door32-type-0-without-fd-and-no-sysop-terminal"),
    pytest.param(lambda tmp: door32(tmp, 2, -1), ["door.cfg", "*100"], {}, "connection",
                 "DOOR32.SYS says comm type 2 on handle -1, which names no descriptor this door "
                 "holds, and the command line has no /FD", (68, 18),
                 id="door32-socket-never-handed-over-without-fd"),
    pytest.param(lambda tmp: None, ["door.cfg", "*100"],
                 {"KARVEL_COM1": "/nonexistent/ttyS0"}, "connection",
                 "the serial device /nonexistent/ttyS0 of COM1 could not be opened", (68, 19),
                 id="serial-port-that-is-not-there-without-fd"),
    pytest.param(configuration_over_the_read_limit, ["door.cfg", "/FD", "*100"], {},
                 "configuration file", "is larger than 64 MiB, the most the door reads of a "
                 "file", (7, 10), id="configuration-file-over-the-read-limit"),
    pytest.param(drop_file_path_beyond_path_max, ["door.cfg", "/FD", "*100"], {}, "drop file",
                 "is a path longer than any file may have (4095 bytes at most)", (64, 30),
                 id="drop-file-path-longer-than-path-max"),
    pytest.param(drop_file_through_a_planted_link, ["door.cfg", "/FD", "*100"], {},
                 "drop file", "does not follow the symbolic link", (70, 30),
                 id="drop-file-through-another-users-link", marks=needs_root),
    pytest.param(moduser_through_a_planted_link, ["door.cfg", "/FD", "*100"], {},
                 "MODUSER.DAT", "does not follow the symbolic link", (70, 2010),
                 id="moduser-directory-through-another-users-link", marks=needs_root),
]


@pytest.mark.parametrize("breaks,args,env,item,words,logged", BROKEN)
def test_broken_set_up_is_named_by_the_check_and_by_the_call(door, tmp_path, breaks, args, env,
                                                            item, words, logged):
    tmp = node_dir(tmp_path)
    breaks(tmp)
    before = snapshot(tmp)
    status, found, output = run_check(tmp, args, env)
    assert status == 1, output
    assert found[item][0] == "FAIL", output
    assert words in found[item][1], output
    assert [i for i, (s, _) in found.items() if s == "FAIL"] == [item], output
    assert "SECRET" not in output                      # the caller's password
    assert snapshot(tmp) == before                     # no file written, none created
    assert output.rstrip().endswith("mend the lines marked FAIL.")

    # The call, as a BBS starts it: the caller on a pseudo-terminal, no sysop terminal.
    caller = "stdio" if "/FD" in args else "serial"
    if "KARVEL_COM1" in env:
        caller = None
    d = start(door, tmp, args=args, caller=caller, console=False, env=env)
    if logged[1] == 2010:                              # the first write of MODUSER.DAT
        d.caller.wait_for(FIRST_PROMPT, timeout=15)
        d.type(b"\r")
        d.caller.wait_for("INSTRUCTIONS")
        d.type(b"\r")
    assert d.wait(timeout=15) == 0
    err = (tmp / "stderr.log").read_bytes().decode("latin-1")
    lines = err.splitlines()
    assert len(lines) == 1 and lines[0].startswith("melodarc: "), err
    assert words in lines[0], err
    assert lines[0][len("melodarc: "):] == found[item][1]   # the check said the same
    log = (tmp / "KARVEL.ERR").read_bytes()
    assert re.fullmatch(rb"Karvelin: ERROR #  %d  in Line %d  ON 12-22-2026 AT 10:05:\d\d\r\n"
                        % logged, log), log
    if logged[1] in (2000, 2010):                      # the caller's link was open
        d.caller.wait_for(NOT_AVAILABLE)


# Failures the check cannot foresee from the shell (the drop file is written for the call,
# the descriptors are handed over then): the call still names the file or value.
CALL_ONLY = [
    pytest.param(lambda tmp: (tmp / "DOOR.SYS").unlink(), ["door.cfg", "/FD", "*100"], {},
                 "DOOR.SYS does not exist: make line 1 of door.cfg the path where the BBS "
                 "writes this node's drop file", (53, 30), id="drop-file-missing"),
    pytest.param(lambda tmp: None, ["door.cfg", "/FD", "*100"], {"KARVEL_LINK": "fd:99"},
                 "/FD: KARVEL_LINK=fd:99 is no open connection", (68, 17),
                 id="handed-over-descriptor-not-open"),
    pytest.param(lambda tmp: None, ["  "], {},
                 "no configuration file named: the first word of the command line", None,
                 id="blank-command-line"),
]


@pytest.mark.parametrize("breaks,args,env,words,logged", CALL_ONLY)
def test_failed_call_tells_the_sysop_on_standard_error(door, tmp_path, breaks, args, env, words,
                                                       logged):
    tmp = node_dir(tmp_path)
    breaks(tmp)
    d = start(door, tmp, args=args, caller="stdio", console=False, env=env)
    assert d.wait(timeout=15) == 0
    lines = (tmp / "stderr.log").read_bytes().decode("latin-1").splitlines()
    assert len(lines) == 1 and lines[0].startswith("melodarc: ") and words in lines[0], lines
    if logged is None:
        assert not (tmp / "KARVEL.ERR").exists()
    else:
        log = (tmp / "KARVEL.ERR").read_bytes()
        assert log.startswith(b"Karvelin: ERROR #  %d  in Line %d  ON " % logged), log
        assert log.count(b"\n") == 1
    assert d.caller.bytes_seen() == b""                # nothing was ever sent to the caller


def test_good_set_up_is_all_ok_and_exits_0(tmp_path):
    tmp = node_dir(tmp_path)
    before = snapshot(tmp)
    status, found, output = run_check(tmp, ["door.cfg", "/FD", "*100"])
    assert status == 0, output
    assert output.rstrip().endswith("A call with this set-up would work.")
    assert set(found) == {"user and directory", "command line", "configuration file",
                          "DOS drives", "drop file", "drop-file values", "connection",
                          "sysop console", "MODUSER.DAT", "music.dat", "ansi.mus", "ascii.mus",
                          "monitor socket", "score file", "score file lock", "game log",
                          "KARVEL.ERR", "other nodes", "caller's terminal", "tunes"}
    for item, (state, text) in found.items():
        assert state == "ok" or item == "user and directory", output   # root is warned of
    assert "DOOR.SYS, written back at the end of the call" in found["drop file"][1]
    assert found["drop-file values"][1] == (
        "Jane Caller, node 1, 60 minutes left, security level 30, DOOR.SYS line 20 \"GR\" "
        "(graphics): colour on, ANSI when the caller's terminal answers the door's probe at the "
        "start of the call, COM1, connected at 38400")
    assert "the standard input and output the BBS hands over (/FD)" in found["connection"][1]
    assert re.search(r"/music\.dat: \d+ songs$", found["music.dat"][1])
    assert found["monitor socket"][1] == str(tmp / "melodarc-node1.sock")
    assert "SECRET" not in output
    assert found["caller's terminal"][1].startswith("KARVEL_CHARSET=auto: each ANSI caller's")
    assert snapshot(tmp) == before and not (tmp / "KARVEL.ERR").exists()


@pytest.mark.parametrize("env, state, words", [
    ({"KARVEL_CHARSET": "utf8"}, "ok", "KARVEL_CHARSET=utf8: every remote caller is sent UTF-8"),
    ({"KARVEL_CHARSET": "CP437", "KARVEL_CTERM_MUSIC": "0"}, "ok",
     "KARVEL_CHARSET=cp437: every caller is sent CP437; KARVEL_CTERM_MUSIC=0: no probe"),
    ({"KARVEL_CHARSET": "latin1"}, "WARN", "KARVEL_CHARSET=latin1 is not auto, cp437 or utf8"),
])
def test_terminal_settings_are_named(tmp_path, env, state, words):
    status, found, output = run_check(node_dir(tmp_path), ["door.cfg", "/FD", "*100"], env)
    assert status == 0, output
    assert found["caller's terminal"][0] == state and words in found["caller's terminal"][1]


@pytest.mark.parametrize("value, state, words", [
    (None, "ok", "KARVEL_MUSIC=ask: CTerm callers hear the tunes"),
    ("Never", "ok", "KARVEL_MUSIC=never: every caller sees the tunes drawn"),
    ("always", "ok", "KARVEL_MUSIC=always: every caller is sent the tunes as ANSI music"),
    ("sometimes", "WARN", "KARVEL_MUSIC=sometimes is not ask, always or never: taken as ask"),
    ("", "ok", "KARVEL_CTERM_MUSIC=0 and no KARVEL_MUSIC: every caller is sent the tunes as"),
])
def test_the_music_setting_is_named(tmp_path, value, state, words):
    env = {"KARVEL_MUSIC": value} if value else {}
    if value == "":
        env["KARVEL_CTERM_MUSIC"] = "0"
    status, found, output = run_check(node_dir(tmp_path), ["door.cfg", "/FD", "*100"], env)
    assert status == 0, output
    assert found["tunes"][0] == state and words in found["tunes"][1], output


# Set-ups with which a call works, but not as the sysop will want, or that the check
# cannot see whole from the shell: a warning, and exit status 0.
WARNED = [
    pytest.param(lambda tmp: None, ["door.cfg", "/FD"], {}, "command line", "no *CREDITS",
                 id="no-credits"),
    pytest.param(lambda tmp: (tmp / "DOOR.SYS").unlink(), ["door.cfg", "/FD", "*5"], {},
                 "drop file", "is not there now: most BBS packages write it when they start "
                 "the door", id="drop-file-not-written-yet"),
    # Named as line 1 spells it, not as the lookup's upper-cased guess at it.
    pytest.param(lambda tmp: write_config(tmp / "door.cfg", str(tmp) + "/drop/node1/door.sys",
                                          moduser_dir=str(tmp)),
                 ["door.cfg", "/FD", "*5"], {}, "drop file",
                 "/drop/node1/door.sys is not there now, nor its directory ",
                 id="missing-drop-file-as-written"),
    pytest.param(lambda tmp: (tmp / "ansi.mus").unlink(), ["door.cfg", "/FD", "*5"], {},
                 "ansi.mus", "ANSI callers see \"File not found!\"", id="title-screen-missing"),
    pytest.param(lambda tmp: write_config(tmp / "door.cfg", "C:\\NODE\\DOOR.SYS",
                                          moduser_dir=str(tmp)),
                 ["door.cfg", "/FD", "*5"], {}, "DOS drives",
                 "C: has no KARVEL_DRIVE_C, so the letter is dropped", id="dos-drive-not-mapped"),
]


@pytest.mark.parametrize("changes,args,env,item,words", WARNED)
def test_set_up_that_works_with_a_warning(tmp_path, changes, args, env, item, words):
    tmp = node_dir(tmp_path)
    changes(tmp)
    status, found, output = run_check(tmp, args, env)
    assert status == 0, output
    assert found[item][0] == "WARN" and words in found[item][1], output


# What the check finds through the door's own steps: the drop file in another letter
# case, a DOS drive, the socket DOOR32.SYS names, the song count.
def test_the_check_resolves_what_a_call_would(tmp_path):
    tmp = node_dir(tmp_path)
    drive = tmp / "drive_c"
    (drive / "node").mkdir(parents=True)
    write_door_sys(drive / "node" / "door.sys")
    write_config(tmp / "door.cfg", "C:\\NODE\\DOOR.SYS", moduser_dir=str(tmp))
    status, found, output = run_check(tmp, ["door.cfg", "/FD", "*5"],
                                      {"KARVEL_DRIVE_C": str(drive)})
    assert status == 0, output
    assert found["DOS drives"] == ("ok", f"C: is {drive}"), output
    assert found["drop file"][1].startswith(f"{drive}/node/door.sys: DOOR.SYS"), output

    door32(tmp, 2, 7)
    status, found, output = run_check(tmp, ["door.cfg", "*5"])
    assert status == 0, output
    assert found["connection"][1].startswith("the telnet socket on descriptor 7 that DOOR32.SYS "
                                             "line 2 names, when the BBS hands it over"), output
    assert "DOOR32.SYS, never written back" in found["drop file"][1]

    (tmp / "music.dat").write_bytes(b" " * 237 * 3)
    status, found, output = run_check(tmp, ["door.cfg", "/FD", "*5"])
    assert status == 1 and found["music.dat"][0] == "FAIL", output
    assert "holds no song" in found["music.dat"][1]


@pytest.mark.skipif(os.geteuid() != 0, reason="needs root to run the door as another user")
def test_permissions_as_the_bbs_user():
    # A directory the other user can reach; MODUSER.DAT's directory and music.dat
    # belong to root and are closed to the BBS's user.
    shared = tempfile.mkdtemp(prefix="melodarc-check-")
    try:
        root = os.path.realpath(shared)
        os.chmod(root, 0o777)
        from pathlib import Path
        tmp = node_dir(Path(root))
        for name in os.listdir(root):
            os.chmod(os.path.join(root, name), 0o666)
        node = Path(root) / "node1"
        node.mkdir(mode=0o755)
        moduser_dir(tmp, node)
        os.chmod(tmp / "door.cfg", 0o644)
        status, found, output = run_check(tmp, ["door.cfg", "/FD", "*5"], user=65534)
        assert status == 1, output
        assert found["user and directory"][0] == "ok", output
        assert found["MODUSER.DAT"] == (
            "FAIL", f"user nobody may not write MODUSER.DAT in {node}: give that user the "
            f"directory (chown nobody {node}) or name one in door.cfg that it may write "
            "(KARVEL.ERR: error 70 \"Permission denied\" in line 2010)"), output
        # A missing directory in one this user may not write: the door could not make it.
        moduser_dir(tmp, node / "bbs" / "node1")
        status, found, output = run_check(tmp, ["door.cfg", "/FD", "*5"], user=65534)
        assert found["MODUSER.DAT"] == (
            "FAIL", f"user nobody may not make the MODUSER.DAT directory {node}/bbs/node1 "
            f"(named in door.cfg): that user may not write {node}; create it for that user "
            f"(mkdir -p {node}/bbs/node1 && chown nobody {node}/bbs/node1) or name one in "
            "door.cfg that it may write (KARVEL.ERR: error 70 \"Permission denied\" in line "
            "2010)"), output
        moduser_dir(tmp, node)
        os.chmod(tmp / "music.dat", 0o600)
        status, found, output = run_check(tmp, ["door.cfg", "/FD", "*5"], user=65534)
        assert found["music.dat"][0] == "FAIL", output
        assert "user nobody may not open the song file music.dat" in found["music.dat"][1]
    finally:
        shutil.rmtree(shared, ignore_errors=True)


def test_moduser_directory_missing_two_levels_is_made_by_the_call(door, tmp_path):
    tmp = node_dir(tmp_path)
    moduser_dir(tmp, tmp / "bbs" / "game" / "node1")
    status, found, output = run_check(tmp, ["door.cfg", "/FD", "*100"])
    assert status == 0, output
    assert found["MODUSER.DAT"] == (
        "ok", f"{tmp}/bbs/game/node1 does not exist yet: the door creates it and the levels "
        f"above it that are missing ({tmp}/bbs, {tmp}/bbs/game) (mode 0755) in {tmp} when it "
        "first writes MODUSER.DAT"), output
    d = start(door, tmp, args=["door.cfg", "/FD", "*100"], caller="stdio", console=False)
    to_wager_prompt(d, timeout=15)
    assert (tmp / "bbs" / "game" / "node1" / "MODUSER.DAT").read_bytes() == b" 0\r\n"
    d.type(b"0\r")
    assert d.wait(timeout=15) == 0
    assert not (tmp / "KARVEL.ERR").exists()


# Another node's configuration file beside this one, as a sysop makes it by copying: the
# node's drop file line, its MODUSER.DAT line, and the clashes the check fails.
OTHER_NODES = [
    pytest.param("{tmp}/DOOR.SYS", "{tmp}", ["drop file", "MODUSER.DAT directory"],
                 id="copied-and-not-edited"),
    pytest.param("{tmp}/node2/DOOR.SYS", "{tmp}", ["MODUSER.DAT directory"],
                 id="own-drop-file-shared-moduser-directory"),
    pytest.param("{tmp}/NODE2/../door.sys", "{tmp}/node2", ["drop file"],
                 id="same-drop-file-spelled-otherwise"),
    pytest.param("{tmp}/node2/DOOR.SYS", "{tmp}/node2", [], id="each-node-its-own"),
    pytest.param("{tmp}/%PCBNODE%/DOOR.SYS", "{tmp}/node2", [], id="drop-file-by-node-token"),
]


@pytest.mark.parametrize("drop_file,moduser,clashes", OTHER_NODES)
def test_two_nodes_on_one_drop_file_or_moduser_directory_fail(tmp_path, drop_file, moduser,
                                                              clashes):
    tmp = node_dir(tmp_path)
    (tmp / "node2").mkdir()
    (tmp / "NODE2").mkdir()
    write_config(tmp / "node2.cfg", drop_file.format(tmp=tmp), moduser_dir=moduser.format(tmp=tmp))
    (tmp / "notes.txt").write_bytes(b"not a configuration\r\n" * 6)
    status, found, output = run_check(tmp, ["door.cfg", "/FD", "*100"])
    lines = [line for line in output.splitlines() if line[6:25].strip() == "other nodes"]
    if not clashes:
        assert status == 0, output
        assert lines == ["ok    other nodes        1 other configuration file beside door.cfg, "
                         "none naming its drop file or its MODUSER.DAT directory"], output
        return
    assert status == 1, output
    assert [line[:6].strip() for line in lines] == ["FAIL"] * len(clashes), output
    for line, clash in zip(lines, clashes):
        assert line[25:].startswith(f"node2.cfg names the same {clash} "), output
    if "drop file" in clashes:
        assert f"drop file {tmp}/DOOR.SYS as door.cfg: one node's callers would play as the " \
               "other node's last caller" in output
    if "MODUSER.DAT directory" in clashes:
        assert f"MODUSER.DAT directory {tmp} as door.cfg: each node's result overwrites the " \
               "other's" in output


# A call on a drop file that no BBS wrote for it: the one the node's last call left (a
# configuration copied from another node, a BBS that writes elsewhere) plays as that
# call's caller; the sysop is told, and the call still plays.
def test_a_drop_file_left_by_the_last_call_is_told_to_the_sysop(door, tmp_path):
    tmp = node_dir(tmp_path)
    told = []
    for rewrite in (False, False, True):
        if rewrite:
            # The BBS writes it for this call's caller.
            write_door_sys(tmp / "DOOR.SYS", {10: "John Q. Nextcaller"})
        # The real clock: the files' times are then the ones the check sees after.
        d = start(door, tmp, args=["door.cfg", "/FD", "*100"], caller="stdio", console=False,
                  faketime=None)
        to_wager_prompt(d, timeout=15)
        d.type(b"0\r")
        assert d.wait(timeout=15) == 0
        told.append((tmp / "stderr.log").read_bytes().decode("latin-1"))
    assert told[0] == "" and told[2] == "", told
    assert re.fullmatch(
        rf"melodarc: the drop file {re.escape(str(tmp))}/DOOR\.SYS has not been written since "
        r"the last call on node 1 ended \(\d\d-\d\d-\d{4} \d\d:\d\d\): this call plays as that "
        r"call's caller; make line 1 of door\.cfg the file the BBS writes for this node \(each "
        r"node's configuration its own node's drop file\)\n", told[1]), told[1]
    assert not (tmp / "KARVEL.ERR").exists()
    # Between calls the check reads the file the last call left, and says so.
    status, found, output = run_check(tmp, ["door.cfg", "/FD", "*100"])
    assert status == 0, output
    assert re.search(r"DOOR\.SYS, written back at the end of the call; it is still the one the "
                     r"last call on node 1 left \(\d\d-\d\d-\d{4} \d\d:\d\d\): right between "
                     r"calls, but during a call the BBS writes this node's drop file elsewhere$",
                     found["drop file"][1]), output


def test_a_drop_file_older_than_a_day_is_told_to_the_sysop(door, tmp_path):
    tmp = node_dir(tmp_path)
    day_ago = os.stat(tmp / "DOOR.SYS").st_mtime - 2 * 86400
    os.utime(tmp / "DOOR.SYS", (day_ago, day_ago))
    d = start(door, tmp, args=["door.cfg", "/FD", "*100"], caller="stdio", console=False,
              faketime=None)
    to_wager_prompt(d, timeout=15)
    d.type(b"0\r")
    assert d.wait(timeout=15) == 0
    err = (tmp / "stderr.log").read_bytes().decode("latin-1")
    assert err.startswith(f"melodarc: the drop file {tmp}/DOOR.SYS was written "), err
    assert ", more than a day ago: if the BBS writes this call's drop file elsewhere, this " \
           "call plays as an old caller; make line 1 of door.cfg" in err
    assert err.count("\n") == 1


# Between calls the drop file is not there: the check says what it could not see and how
# to see it, never that a call would work; given a copy, it reads that in its place.
def test_without_the_drop_file_the_verdict_names_what_was_not_checked(tmp_path):
    tmp = node_dir(tmp_path)
    door32(tmp, 0, 0)
    (tmp / "DOOR32.SYS").rename(tmp / "saved.sys")
    status, found, output = run_check(tmp, ["door.cfg", "*100"])
    assert status == 0, output
    last = output.rstrip().splitlines()[-1]
    assert "would work" not in last, output
    assert last == ("Nothing was found wrong, but this check could not see all that a call needs: "
                    "the drop file's values (it is not there now); the connection the drop file "
                    "names. Check again during a call, or with a copy of the drop file: melodarc "
                    "check door.cfg *100 --drop-file FILE"), output
    assert found["drop-file values"][0] == "--"
    state, text = found["connection"]
    assert state == "WARN", output
    assert "comm type 0" in text and "add /FD" in text and "comm type 2" in text, text

    copy = tmp / "copy"
    copy.mkdir()
    (tmp / "saved.sys").rename(copy / "door32.sys")
    before = snapshot(tmp)
    status, found, output = run_check(tmp, ["door.cfg", "*100", "--drop-file",
                                            "copy/door32.sys"])
    assert status == 1, output                         # comm type 0 and no /FD
    assert found["drop file"] == ("ok", f"{copy}/door32.sys: DOOR32.SYS, read in place of "
                                        f"{tmp}/DOOR32.SYS, never written back"), output
    assert found["drop-file values"][1].startswith("Jane Caller, node 3, 60 minutes left")
    assert found["connection"][0] == "FAIL" and "comm type 0 (local)" in found["connection"][1]
    assert snapshot(tmp) == before
    status, found, output = run_check(tmp, ["door.cfg", "/FD", "*100",
                                            f"--drop-file={copy}/door32.sys"])
    assert status == 0 and output.rstrip().endswith("A call with this set-up would work."), output
    (copy / "door32.sys").rename(copy / "saved.sys")
    status, found, output = run_check(tmp, ["door.cfg", "/FD", "*100", "--drop-file",
                                            "copy/saved.sys"])
    assert status == 1 and found["drop file"] == (
        "FAIL", "the copy copy/saved.sys given with --drop-file is not named DOOR32.SYS as line "
        "1 of door.cfg names it: give the copy that name (in any letter case)"), output


def test_without_the_drop_file_and_fd_the_serial_port_and_its_alternative_are_named(tmp_path):
    tmp = node_dir(tmp_path)
    (tmp / "DOOR.SYS").unlink()
    status, found, output = run_check(tmp, ["door.cfg", "*100"], {"KARVEL_COM1": "/dev/null"})
    assert status == 0, output
    state, text = found["connection"]
    assert state == "WARN" and "(COM1 is /dev/null)" in text and "needs /FD" in text, output
    assert "would work" not in output


def test_drop_file_option_without_its_file_is_a_usage_error(tmp_path):
    tmp = node_dir(tmp_path)
    p = subprocess.run([BINARY, "check", "door.cfg", "--drop-file"], cwd=tmp,
                       capture_output=True, timeout=10)
    assert p.returncode == 2 and b"[--drop-file FILE]" in p.stderr
    assert p.stdout == b""


def test_check_without_a_configuration_file_is_a_usage_error(tmp_path):
    p = subprocess.run([BINARY, "check"], cwd=tmp_path, capture_output=True, timeout=10)
    assert p.returncode == 2
    assert b"usage: melodarc check CONFIGFILE" in p.stderr
    assert os.listdir(tmp_path) == []
