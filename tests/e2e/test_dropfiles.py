"""Every drop-file format through the real binary: the door started with the file on a
pseudo-terminal serial link, played to the title screen's prompt, the sysop gives five
minutes (Up) and one security level (Right) and ends the call with F8; the files on disk
are then compared byte for byte with what the format's tables say they must hold.

The clock is fixed at 10:05 on 22 Dec 2026; where a file gives a logon time it is 09:45,
so the caller has used 20 minutes and has the 60 minutes of the file plus 5 left."""

import os
import re
import time

import pytest

from harness import KEYS
from support import (CALL_RECORDS, NOW, door_sys_lines, filler, game_files, i16, padded, pcboard_sys_record,
                     put, users_file_record, write_config)

USED = 20       # 10:05 minus the 09:45 logon
LEFT = 60 + 5   # 60 minutes in the file, 5 given by the sysop's Up arrow


def crlf(lines):
    return b"".join(l.encode("cp437") + b"\r\n" for l in lines)


def lf(lines):
    return b"".join(l.encode("cp437") + b"\n" for l in lines)


# --- the formats: each writes its files into a directory and says what must be there
# afterwards (None: the file must be exactly as it was written).

def callinfo(tmp):
    lines = [
        "JANE CALLER", "3", "SPRINGFIELD, IL", "30", "60", "COLOR", "SECRET", "42", "5",
        "10:30", "09:45 AM", "12/22/26", "1024", "0", "2048", "5", "555-123-4567",
        "06/15/94 10:30", "N", "Z", "LAST", "12", "23", "K", "3", "5", "8N1", "REMOTE",
        "COM1", "01/01/70", "38400", "MORE", "V42BIS/MNP5", "Y", "1", "END",
    ]
    (tmp / "CALLINFO.BBS").write_bytes(crlf(lines))
    out = list(lines)
    out[3], out[4], out[8] = "31", str(LEFT), str(USED)
    return "CALLINFO.BBS", [], {"CALLINFO.BBS": crlf(out)}


def userinfo(tmp):
    # DOOR.SYS gives port, node and the rest; USERINFO.DAT replaces name, rate, minutes.
    ds = door_sys_lines()
    ds[9], ds[18], ds[43] = "DOOR NAME", "90", "08:00"
    door_sys = crlf(ds)
    (tmp / "DOOR.SYS").write_bytes(door_sys)
    lines = [
        "JANE CALLER", "9600", "C:\\BBS", "X", "Y", "09:45", "12-22-26", "60", "ANSI",
        "3", "-7", "Hello", "32000", "Zz", "Janie", "Last", "70000", "-80000", "end",
    ]
    (tmp / "USERINFO.DAT").write_bytes(crlf(lines))
    out = list(lines)
    out[7] = str(LEFT)
    return "USERINFO.DAT", [], {"USERINFO.DAT": crlf(out), "DOOR.SYS": door_sys}


def dorinfo(tmp):
    # Written by a BBS on Linux: lower-case name, LF line ends; node 2 from the name.
    lines = [
        "TEST BBS", "SAM", "SYSOP", "COM1", "9600 BAUD,N,8,1", "0", "JANE", "CALLER",
        "SPRINGFIELD, IL", "1", "30", "60", "-1",
    ]
    (tmp / "dorinfo2.def").write_bytes(lf(lines))
    out = list(lines)
    out[10], out[11] = " 31", " " + str(LEFT)
    return "DORINFO2.DEF", [], {"dorinfo2.def": crlf(out)}


def gtuser(tmp):
    # Level letter A (52), minutes min(60, 45) minus the 20 since the 09:45 logon.
    line = "A JANE CALLER 3 2400,9600 ANSI 12-20-26 60 45 09:45"
    (tmp / "GTUSER.BBS").write_bytes(crlf([line]))
    return "GTUSER.BBS", ["COM1", "2"], {"GTUSER.BBS": None}


def sfdoors(tmp):
    lines = [
        "42", "JANE CALLER", "SECRET", "JANE", "9600", "1", "60", "0", "C:\\SF\\", "true",
        "30", "3", "5", "100", "35100", "1000", "A", "B", "C", "D", "TRUE", "E", "F", "1",
        "0", "0", "5000000000", "1", "2", "3", "555-123-4567", "SPRINGFIELD, IL", "LAST",
    ]
    (tmp / "SFDOORS.DAT").write_bytes(lf(lines))
    out = list(lines)
    out[6], out[10] = str(LEFT), "31"
    return "SFDOORS.DAT", [], {"SFDOORS.DAT": crlf(out)}


def tribbs(tmp):
    # Lines are kept as read: the name keeps its trailing blanks. Line 6 says no ANSI,
    # the terminal answers the probe, so "Y" goes back.
    lines = [
        "42", "Jane Caller  ", "SECRET", "30", "N", "N", "60", "555-123-4567",
        "Springfield, IL", "01/01/70", "1", "1", "9600", "38400", " kept as read ", "Y",
        "C:\\TRI\\", "Sam Sysop",
    ]
    (tmp / "TRIBBS.SYS").write_bytes(crlf(lines))
    out = list(lines)
    out[3], out[5], out[6] = "31", "Y", str(LEFT)
    return "TRIBBS.SYS", [], {"TRIBBS.SYS": crlf(out)}


def pcboard_sys_written(r, door_type):
    w = bytearray(r)
    put(w, 8, "X")                  # PCBOARD.DAT line 78 is -1 and the flag was blank
    put(w, 54, i16(USED))
    if door_type == 1:
        put(w, 80, "12  ")
    put(w, 109, i16(LEFT))
    return bytes(w)


def pcboard_dat(tmp):
    lines = ["line %d" % n for n in range(1, 121)]
    lines[28] = str(tmp / "data" / "USERS")
    lines[77] = "-1"
    return crlf(lines)


def pcboard(tmp):
    sys_record = pcboard_sys_record()
    (tmp / "PCBOARD.SYS").write_bytes(bytes(sys_record))
    (tmp / "PCBOARD.DAT").write_bytes(pcboard_dat(tmp))
    users = filler(3 * 400, 5)      # the caller is record 2 of 3
    record = users[400:800]
    users_file_record(record, "SPRINGFIELD, IL", "555-765-4321", "555-123-4567", "N",
                      "A good caller", "991231")
    users[400:800] = record
    (tmp / "data").mkdir()
    (tmp / "data" / "USERS").write_bytes(bytes(users))
    written = bytearray(users)
    written[400 + 107] = 31         # the sysop's Right arrow; every other byte as read
    return "PCBOARD.SYS", [], {
        "PCBOARD.SYS": pcboard_sys_written(sys_record, 1),
        "PCBOARD.DAT": None,
        "data/USERS": bytes(written),
    }


def users_sys(tmp):
    sys_record = pcboard_sys_record()
    (tmp / "PCBOARD.SYS").write_bytes(bytes(sys_record))
    (tmp / "PCBOARD.DAT").write_bytes(pcboard_dat(tmp))
    users = filler(3 * 400, 5)
    record = users[400:800]
    # What the users file held before: USERS.SYS's values replace it at exit.
    users_file_record(record, "OLD CITY", "000-000-0000", "111-111-1111", "N", "old comment",
                      "261231")
    users[400:800] = record
    (tmp / "data").mkdir()
    (tmp / "data" / "USERS").write_bytes(bytes(users))

    u = filler(1100, 3)             # layout B; real files run past 1,000 bytes
    put(u, 0, i16(1500))
    u[39] = 0
    put(u, 40, padded("JANE CALLER", 26, "\0"))
    put(u, 66, padded("SPRINGFIELD, IL", 25, "\0"))
    put(u, 91, padded("SECRET", 13, "\0"))
    put(u, 104, padded("555-765-4321", 14))
    put(u, 118, padded("555-123-4567", 14))
    u[140] = 1
    put(u, 141, "Z")
    put(u, 145, i16(30))
    put(u, 147, i16(12))
    u[149] = 23
    put(u, 150, i16(3))
    put(u, 152, i16(5))
    put(u, 158, padded("Comment kept in USERS.SYS here!", 31, "\0"))
    put(u, 220, i16(30))
    put(u, 258, "1")
    put(u, 259, padded("Janie", 26, "\0"))
    (tmp / "USERS.SYS").write_bytes(bytes(u))

    uw = bytearray(u)
    uw[39] = 1
    put(uw, 134, "10:05 ")
    put(uw, 145, i16(31))
    put(uw, 220, i16(30 - 5))       # TimeAdjust -5 plus the 30 used today
    # 31 Dec 2026: 46021 + 31 + 334; above 32767, stored as the unsigned 16-bit number.
    put(uw, 222, i16(46386))
    put(uw, 259, padded("Janie", 26))

    w = bytearray(users)
    wr = w[400:800]
    users_file_record(wr, "SPRINGFIELD, IL", "555-765-4321", "555-123-4567", "Y",
                      "Comment kept in USERS.SYS here", "261231")
    wr[107] = 31
    w[400:800] = wr
    return "USERS.SYS", [], {
        "USERS.SYS": bytes(uw),
        "PCBOARD.SYS": pcboard_sys_written(sys_record, 2),
        "PCBOARD.DAT": None,
        "data/USERS": bytes(w),
    }


FORMATS = {
    "CALLINFO.BBS": callinfo,
    "USERINFO.DAT": userinfo,
    "DORINFOx.DEF": dorinfo,
    "GTUSER.BBS": gtuser,
    "SFDOORS.DAT": sfdoors,
    "TRIBBS.SYS": tribbs,
    "PCBOARD.SYS": pcboard,
    "USERS.SYS": users_sys,
}


def files_of(tmp):
    found = {}
    for root, _, names in os.walk(tmp):
        for name in names:
            path = os.path.join(root, name)
            found[os.path.relpath(path, tmp)] = open(path, "rb").read()
    return found


HARNESS_FILES = {"stderr.log", ".faketime"}


def call_ended_by_f8(door, tmp_path, drop_name, extra, expected):
    """Plays to the title screen's prompt, Up and Right from the sysop, F8; then the
    files on disk must be as expected and no new file may have appeared."""
    # The configuration names the file in lower case: the door upper-cases the path
    # and must still find the directory and the file on a case-sensitive disk.
    write_config(tmp_path / "door.cfg", str(tmp_path / drop_name).lower(), extra=extra)
    before = files_of(tmp_path)

    d = door(["door.cfg", "*100"], faketime=NOW)
    d.caller.wait_for("Press (ENTER) to Continue")
    d.console.wait_for("Press (ENTER) to Continue")
    level = re.search(r"Sec\(0\)=(\d+)", d.console.row(25)).group(1)
    d.key(KEYS["up"])
    d.key(KEYS["right"])
    d.console.wait_for("Sec(0)=%d" % (int(level) + 1))
    d.key(KEYS["f8"])
    assert d.wait() == 0
    d.caller.wait_for("Please wait while Test BBS reloads.")

    after = files_of(tmp_path)
    for path, want in expected.items():
        if want is False:
            assert path not in after, f"{path} was created"
            continue
        assert path in after, f"{path} is gone"
        want = before[path] if want is None else want
        assert after[path] == want, f"{path} differs"
    new = set(after) - set(before) - HARNESS_FILES
    stamps = {p for p in new if re.fullmatch(r"melodarc-node\d+\.last", p)}
    assert len(stamps) == 1, new
    new -= stamps
    assert new == set(CALL_RECORDS), f"files that should not be there: {new - set(CALL_RECORDS)}"


@pytest.mark.parametrize("name", list(FORMATS))
def test_call_ended_by_f8_writes_the_drop_file_back(door, tmp_path, name):
    game_files(tmp_path)
    call_ended_by_f8(door, tmp_path, *FORMATS[name](tmp_path))


def bare_port_number(tmp):
    # One BBS package writes the port on CALLINFO.BBS line 29 as "1", not "COM1": that
    # is port 1, a remote call, and "1" goes back.
    drop, extra, expected = callinfo(tmp)
    bare = lambda data: data.replace(b"\r\nCOM1\r\n", b"\r\n1\r\n")
    (tmp / drop).write_bytes(bare((tmp / drop).read_bytes()))
    return drop, extra, {drop: bare(expected[drop])}


def users_file_missing(tmp):
    # No users file: the caller's record reads as blank and none is created at exit.
    drop, extra, expected = pcboard(tmp)
    os.remove(tmp / "data" / "USERS")
    expected["data/USERS"] = False
    return drop, extra, expected


def users_file_on_an_unmapped_drive(tmp):
    # PCBOARD.DAT names C:\PCB\MAIN\USERS and no KARVEL_DRIVE_C says where C: is: no
    # users file is read, and none appears under any guess of that path.
    drop, extra, expected = pcboard(tmp)
    dat = (tmp / "PCBOARD.DAT").read_bytes().split(b"\r\n")
    dat[28] = b"C:\\PCB\\MAIN\\USERS"
    (tmp / "PCBOARD.DAT").write_bytes(b"\r\n".join(dat))
    expected["data/USERS"] = None
    return drop, extra, expected


def level_above_255(tmp):
    # USERS.SYS holds 16 bits: 255 raised to 256 by the sysop is stored whole there and
    # as 255 in the users file's one byte; the write-back does not fail.
    drop, extra, expected = users_sys(tmp)
    data = bytearray((tmp / "USERS.SYS").read_bytes())
    put(data, 145, i16(255))
    (tmp / "USERS.SYS").write_bytes(bytes(data))
    written = bytearray(expected["USERS.SYS"])
    put(written, 145, i16(256))
    expected["USERS.SYS"] = bytes(written)
    users = bytearray(expected["data/USERS"])
    users[400 + 107] = 255
    expected["data/USERS"] = bytes(users)
    return drop, extra, expected


@pytest.mark.parametrize("make", [bare_port_number, users_file_missing,
                                  users_file_on_an_unmapped_drive, level_above_255],
                         ids=["CALLINFO.BBS port 1", "users file missing",
                              "users file on an unmapped drive", "USERS.SYS level 256"])
def test_mended_faults_through_the_real_program(door, tmp_path, make):
    game_files(tmp_path)
    existed = os.path.exists("/PCB")
    call_ended_by_f8(door, tmp_path, *make(tmp_path))
    assert os.path.exists("/PCB") == existed


def test_gtuser_call_shows_level_and_minutes_from_the_line(door, tmp_path):
    game_files(tmp_path)
    gtuser(tmp_path)
    write_config(tmp_path / "door.cfg", str(tmp_path / "GTUSER.BBS"), extra=["COM1", "2"])
    d = door(["door.cfg", "*100"], faketime=NOW)
    d.console.wait_for("Press (ENTER) to Continue")
    assert d.console.row(24).startswith("2 (9600")     # node from configuration line 6
    assert "Sec(0)=52" in d.console.row(25)
    assert d.console.row(25)[70:73].strip() == "25"    # 45 minutes less the 20 used
    d.key(KEYS["f8"])
    assert d.wait() == 0


# --- a missing file: the local message, error 53 in KARVEL.ERR with the reader's line,
# nothing created or written.

def without(files):
    def make(tmp):
        drop, extra, _ = FORMATS[files[0]](tmp)
        for gone in files[1:]:
            os.remove(tmp / gone)
        return drop, extra
    return make


MISSING = [
    ("CALLINFO.BBS", without(["CALLINFO.BBS", "CALLINFO.BBS"]), 20),
    ("USERINFO.DAT, DOOR.SYS gone", without(["USERINFO.DAT", "DOOR.SYS"]), 30),
    ("USERINFO.DAT", without(["USERINFO.DAT", "USERINFO.DAT"]), 75),
    ("DORINFOx.DEF", without(["DORINFOx.DEF", "dorinfo2.def"]), 40),
    ("GTUSER.BBS", without(["GTUSER.BBS", "GTUSER.BBS"]), 45),
    ("SFDOORS.DAT", without(["SFDOORS.DAT", "SFDOORS.DAT"]), 120),
    ("TRIBBS.SYS", without(["TRIBBS.SYS", "TRIBBS.SYS"]), 73),
    ("PCBOARD.SYS", without(["PCBOARD.SYS", "PCBOARD.SYS"]), 50),
    # PCBOARD.DAT is no drop file: its absence is a plain file error, with no
    # "Error reading System File!!" first.
    ("PCBOARD.SYS, PCBOARD.DAT gone", without(["PCBOARD.SYS", "PCBOARD.DAT"]), 60),
    ("USERS.SYS", without(["USERS.SYS", "USERS.SYS"]), 110),
]


@pytest.mark.parametrize("case,make,line", MISSING, ids=[m[0] for m in MISSING])
def test_missing_file_is_error_53_at_the_readers_line(door, tmp_path, case, make, line):
    drop_name, extra = make(tmp_path)
    write_config(tmp_path / "door.cfg", str(tmp_path / drop_name), extra=extra)
    before = files_of(tmp_path)
    d = door(["door.cfg", "*100"], faketime=NOW)
    if line != 60:
        d.console.wait_for("Error reading System File!!")
        d.key(b"\r")                # a local key cuts the four-second wait short
    d.console.wait_for("File not found  Aborting")
    assert d.wait() == 0
    log = (tmp_path / "KARVEL.ERR").read_bytes()
    assert re.fullmatch(rb"Karvelin: ERROR #  53  in Line %d  ON 12-22-2026 AT 10:05:\d\d\r\n"
                        % line, log), log
    after = files_of(tmp_path)
    assert set(after) - set(before) - HARNESS_FILES == {"KARVEL.ERR"}
    for path, content in before.items():
        assert after[path] == content, f"{path} was changed"
    assert b"Error reading" not in d.caller.bytes_seen()


def test_users_sys_without_pcboard_sys_ends_with_its_message(door, tmp_path):
    users_sys(tmp_path)
    os.remove(tmp_path / "PCBOARD.SYS")
    write_config(tmp_path / "door.cfg", str(tmp_path / "USERS.SYS"))
    before = files_of(tmp_path)
    d = door(["door.cfg", "*100"], faketime=NOW)
    d.console.wait_for("Error reading PCBOARD.SYS")
    d.key(b"\r")
    assert d.wait() == 0
    after = files_of(tmp_path)
    assert set(after) - set(before) - HARNESS_FILES == set()
    assert all(after[p] == c for p, c in before.items())


# --- odd contents in every format: the program ends by its own rules (a message and
# KARVEL.ERR, or a call played to the prompt and left with F8), never by a crash.

ODD_CONTENTS = {
    "empty": b"",
    "one-byte": b"1",
    "nul-bytes": b"\0" * 4096,
    "cr-only": b"\r".join([b"JANE CALLER", b"3", b"COM1", b"1"] * 20),
    "64KiB-line": b"A" * 65536 + b"\r\n" + b"1\r\n" * 40,
    "10MiB": bytes(range(256)) * (40 * 1024),
}
ODD_FILES = {
    "CALLINFO.BBS": ["CALLINFO.BBS"],
    "DOOR.SYS": ["DOOR.SYS"],
    "USERINFO.DAT": ["USERINFO.DAT", "DOOR.SYS"],
    "DORINFO1.DEF": ["DORINFO1.DEF"],
    "GTUSER.BBS": ["GTUSER.BBS"],
    "SFDOORS.DAT": ["SFDOORS.DAT"],
    "TRIBBS.SYS": ["TRIBBS.SYS"],
    "PCBOARD.SYS": ["PCBOARD.SYS", "PCBOARD.DAT"],
    "USERS.SYS": ["USERS.SYS", "PCBOARD.SYS", "PCBOARD.DAT"],
    "DOOR32.SYS": ["DOOR32.SYS"],
}


@pytest.mark.parametrize("contents", list(ODD_CONTENTS))
@pytest.mark.parametrize("drop_name", list(ODD_FILES))
def test_odd_contents_end_by_the_rules(door, tmp_path, drop_name, contents):
    game_files(tmp_path)
    for name in ODD_FILES[drop_name]:
        (tmp_path / name).write_bytes(ODD_CONTENTS[contents])
    write_config(tmp_path / "door.cfg", str(tmp_path / drop_name))
    d = door(["door.cfg", "*100"], faketime=NOW)
    deadline = time.monotonic() + 30
    while d.proc.poll() is None and not d.leaving() and time.monotonic() < deadline:
        screen = d.console.text()
        if "Press (ENTER) to Continue" in screen:
            d.key(KEYS["f8"])
            break
        if "Error reading" in screen:
            d.key(b"\r")
        time.sleep(0.05)
    assert d.wait(timeout=30) == 0
    stderr = (tmp_path / "stderr.log").read_bytes()
    assert b"runtime error" not in stderr and b"Sanitizer" not in stderr, stderr[-2000:]
    log = (tmp_path / "KARVEL.ERR").read_bytes() if (tmp_path / "KARVEL.ERR").exists() else b""
    assert re.fullmatch(rb"(Karvelin: ERROR # +\d+  in Line \d+  ON [-0-9]+ AT [:0-9]+\r\n)?",
                        log), log
    assert not any(p.name.endswith(".tmp") or "$$$" in p.name for p in tmp_path.iterdir())
