"""The door services through the real binary, as a BBS starts it: a DOOR.SYS caller on
a pseudo-terminal serial link (or a socket) and the sysop's terminal on another
pseudo-terminal. The first prompt, the sysop's hot keys, F8 and the DOOR.SYS written
back; the hang-up at a prompt on every kind of link; the error trap for a missing or
short configuration file and a missing drop file; odd configuration and drop files;
any byte and telnet negotiation from the caller."""

import os
import re
import signal
import time

import pytest

from golden_screen import assert_screen
from harness import KEYS
from support import (FIRST_PROMPT, NOW, RELOADS, SIGNALS, WAGER_PROMPT, YELLOW, door_sys_lines,
                     ends_at_once, expected_door_sys, node_dir, start, to_wager_prompt,
                     wait_ended, wait_status, write_door_sys, written_back)

GOODBYE = "Thank you for using Zentrova's Melodarc!"


# --- a whole call ended by the sysop


def test_call_to_first_prompt_answer_hot_keys_and_f8_write_back(door, tmp_path):
    tmp = node_dir(tmp_path)
    d = start(door, tmp)
    d.caller.wait_for(FIRST_PROMPT)
    d.console.wait_for(FIRST_PROMPT)
    d.type("\r")
    d.caller.wait_for("INSTRUCTIONS")
    # Down: five minutes less; Left: one level less, each shown at once.
    d.key(KEYS["down"])
    wait_status(d, lambda r24, r25: r25[70:73].strip() == "55")
    d.key(KEYS["left"])
    wait_status(d, lambda r24, r25: "Sec(0)=29 " in r25)
    d.key(KEYS["up"])
    d.key(KEYS["up"])
    wait_status(d, lambda r24, r25: r25[70:73].strip() == "65")
    d.key(KEYS["right"])
    d.key(KEYS["right"])
    wait_status(d, lambda r24, r25: "Sec(0)=31 " in r25)
    d.key(KEYS["down"])
    wait_status(d, lambda r24, r25: r25[70:73].strip() == "60")
    # F3, F4, F7 flip print (N), page (Y) and alarm (Y); the help face shows the marks.
    for key in ("f3", "f4", "f7"):
        d.key(KEYS[key])
    wait_status(d, lambda r24, r25: r25.startswith(
        "  F3=Print[Y]  F4=Page[N]  F5=Shell  F7=Alarm[N]  F8=Dump  F9=Display  F10=Chat"))
    # Home goes back to the status face.
    d.key(KEYS["home"])
    wait_status(d, lambda r24, r25: "HOME=Help" in r25)
    assert (tmp / "DOOR.SYS").read_bytes().count(b"\r\n") == 52  # nothing written yet

    d.key(KEYS["f8"])
    d.caller.wait_for(RELOADS)
    assert GOODBYE in d.caller.text()
    wait_ended(d)
    assert written_back(tmp) == expected_door_sys(l7="Y", l8="N", l9="N", l15="31")


# The caller's result stays on the screen for three seconds after the goodbye lines
# (BBS packages clear it for their menu the moment the door ends); the drop file is back
# before the hold, and a hang-up during the hold ends the door at once.
@pytest.mark.parametrize("hang_up", [False, True], ids=["held", "hang-up-ends-the-hold"])
def test_the_result_stays_readable_before_the_door_ends(door, tmp_path, hang_up):
    tmp = node_dir(tmp_path)
    d = start(door, tmp)
    to_wager_prompt(d)
    d.type(b"0\r")
    d.caller.wait_for(RELOADS)
    assert "Your Total Winnings/Losses Were :  0" in d.caller.text()
    # The hold as the kernel shows it: a wait of three seconds (less what the way into it
    # took), which begins after the drop file is back.
    assert 2000 < d.wait_pausing() <= 3000
    assert written_back(tmp) == expected_door_sys()
    if hang_up:
        d.hang_up()
        wait_ended(d, timeout=1.5)
        return
    wait_ended(d, timeout=5, hold=True)  # by itself, at the end of the hold


# The two faces of the status bar on the sysop's rows 24 and 25, against golden files.
FACE_ROWS = (24, 25)
STATUS_FACE = """The status bar of a DOOR.SYS caller (support.door_sys_lines) at the title screen:
node, rate, name, the door, minutes used since the logon and its time; the date of the last
call, level, calls, uploads and downloads, minutes left, the clock.
Pinned: the door starts at 2026-12-22 10:05:00 (faketime), so the clock and the minutes used
and left read the same in every run. Nothing masked."""
HELP_FACE = """The help face of the status bar after Home: the sysop's keys, with the print,
page and alarm marks of DOOR.SYS lines 7 to 9. Nothing on it varies; nothing masked."""


def test_status_and_help_faces_golden(door, tmp_path):
    d = start(door, node_dir(tmp_path, YELLOW))
    d.wait_input(FIRST_PROMPT)
    assert_screen(d.console, "status_face", STATUS_FACE, rows=FACE_ROWS)
    d.key(KEYS["home"])
    d.wait_input()
    assert_screen(d.console, "help_face", HELP_FACE, rows=FACE_ROWS)
    d.key(KEYS["home"])
    d.wait_input()
    assert_screen(d.console, "status_face", STATUS_FACE, rows=FACE_ROWS)
    d.key(KEYS["f8"])
    wait_ended(d)


def test_f9_turns_the_local_display_off_and_on(door, tmp_path):
    tmp = node_dir(tmp_path)
    d = start(door, tmp)
    d.console.wait_for(FIRST_PROMPT)
    d.key(KEYS["f9"])
    d.wait_input()
    assert d.console.text().strip() == "", "F9 left the local screen as it was"
    # The call goes on for the caller, and nothing of it reaches the local screen.
    d.type("\r")
    assert d.wait_input().line == "", "the monitor is told nothing of the call either"
    assert "INSTRUCTIONS" in d.caller.text()
    assert d.console.text().strip() == ""
    # F9 again: the status bar is back, and rows 1-23 show the screen the caller has
    # now, drawn again from the door's own screen; the next screen shows locally too.
    d.key(KEYS["f9"])
    d.wait_input()
    assert d.console.row(24).startswith("1 (38400E) Jane Caller")
    assert "HOME=Help" in d.console.row(25)
    caller_rows = [d.caller.row(n) for n in range(1, 24)]
    assert any("INSTRUCTIONS" in row for row in caller_rows)
    assert [d.console.row(n) for n in range(1, 24)] == caller_rows
    d.type("\r")
    d.console.wait_for(WAGER_PROMPT)
    d.key(KEYS["f8"])
    wait_ended(d)
    assert written_back(tmp)[5] == "Y"  # line 6: the display as it was at the end


def test_display_off_in_the_drop_file_and_f9_shows_the_screen_the_caller_has(door, tmp_path):
    tmp = node_dir(tmp_path, lines={6: "N"})
    d = start(door, tmp)
    d.wait_input()
    assert FIRST_PROMPT in d.caller.text()
    assert d.console.text().strip() == "", "the drop file keeps the sysop's display off"
    d.key(KEYS["f9"])
    d.wait_input(FIRST_PROMPT)
    assert d.console.row(24).startswith("1 (38400E) Jane Caller")
    assert [d.console.row(n) for n in range(1, 24)] == [d.caller.row(n) for n in range(1, 24)]
    d.key(KEYS["f8"])
    wait_ended(d)
    assert written_back(tmp)[5] == "Y"


def test_f9_off_at_the_end_writes_local_display_off(door, tmp_path):
    tmp = node_dir(tmp_path)
    d = start(door, tmp)
    d.console.wait_for(FIRST_PROMPT)
    d.key(KEYS["f9"])
    d.wait_input()
    d.key(KEYS["f8"])
    wait_ended(d)
    assert written_back(tmp) == expected_door_sys(l6="N")


# --- the caller hangs up at a prompt


def hang_up_serial(d):
    d.hang_up()


def hang_up_sighup(d):
    os.kill(d.proc.pid, signal.SIGHUP)


@pytest.mark.parametrize("caller,hang_up", [
    ("serial", hang_up_serial),
    ("serial", hang_up_sighup),
    ("socket", hang_up_serial),
    ("stdio", hang_up_serial),
], ids=["pty-closed", "sighup", "socket-closed", "stdio-pty-closed"])
def test_hang_up_at_a_prompt(door, tmp_path, caller, hang_up):
    tmp = node_dir(tmp_path)
    args = ["door.cfg", "*100"] + (["/FD"] if caller != "serial" else [])
    d = door(args, cwd=tmp, caller=caller, faketime=NOW)
    d.caller.wait_for(FIRST_PROMPT)
    d.type("\r")
    d.caller.wait_for("INSTRUCTIONS")
    seen = d.caller.mark()
    ends_at_once(d, lambda: hang_up(d),
                 watching=SIGNALS if hang_up is hang_up_sighup else "caller")
    assert b"Thank you" not in d.caller.since(seen)
    d.console.wait_for("Carrier lost ... Loading Test BBS")
    assert d.console.row(10)[19:].startswith("Carrier lost ...")
    assert written_back(tmp) == expected_door_sys()


# --- failures at start-up: the trap screen and KARVEL.ERR


def trap_log(tmp):
    return (tmp / "KARVEL.ERR").read_bytes()


def log_line(error, line):
    return b"Karvelin: ERROR #  %d  in Line %d  ON 12-22-2026 AT 10:05:" % (error, line)


def test_missing_configuration_file(door, tmp_path):
    d = start(door, tmp_path)
    d.console.wait_for("File not found  Aborting.......")
    assert d.console.row(20)[19:].startswith("File not found  Aborting.......")
    assert "#" in d.console.row(8)           # the giant banner
    wait_ended(d)
    log = trap_log(tmp_path)
    assert log.startswith(log_line(53, 10)) and log.endswith(b"\r\n") and log.count(b"\n") == 1
    assert re.fullmatch(rb"Karvelin: ERROR #  53  in Line 10  ON 12-22-2026 AT "
                        rb"10:05:\d\d\r\n", log)
    assert d.caller.bytes_seen() == b""


def test_missing_door_sys(door, tmp_path):
    tmp = node_dir(tmp_path, door_sys=False)
    d = start(door, tmp)
    d.console.wait_for("Error reading System File!!")
    d.console.wait_for("File not found  Aborting.......", timeout=15)
    wait_ended(d, timeout=15)
    assert trap_log(tmp).startswith(log_line(53, 30))
    assert not (tmp / "DOOR.SYS").exists()


def test_configuration_of_three_lines_is_input_past_end(door, tmp_path):
    tmp = node_dir(tmp_path)
    (tmp / "door.cfg").write_bytes(b"%s\r\nTest BBS\r\nJane\r\n" % str(tmp / "DOOR.SYS").encode())
    d = start(door, tmp)
    d.console.wait_for("Input Past End  Aborting.......")
    wait_ended(d)
    assert trap_log(tmp).startswith(log_line(62, 10))
    # Two failed calls leave two lines, oldest first.
    d2 = start(door, tmp)
    wait_ended(d2)
    assert trap_log(tmp).count(b"in Line 10 ") == 2


# --- configuration and drop files as BBSes on Linux write them


def test_configuration_with_lf_trailing_blanks_and_a_dos_drive(door, tmp_path):
    tmp = node_dir(tmp_path)
    (tmp / "node2").mkdir()
    write_door_sys(tmp / "node2" / "door.sys")
    (tmp / "door.cfg").write_bytes(
        b"C:\\node2\\DOOR.SYS   \nTest BBS  \n  Jane\nDoe \n%s\n" % str(tmp).encode())
    d = start(door, tmp, env={"KARVEL_DRIVE_C": str(tmp)})
    d.caller.wait_for(FIRST_PROMPT)
    d.console.wait_for("Jane Caller")
    d.key(KEYS["f8"])
    d.caller.wait_for(RELOADS)              # the BBS name trimmed
    wait_ended(d)
    assert written_back(tmp / "node2", "door.sys") == expected_door_sys()
    assert not (tmp / "node2" / "DOOR.SYS").exists() or \
        os.path.samefile(tmp / "node2" / "DOOR.SYS", tmp / "node2" / "door.sys")


def test_door_sys_with_lf_line_ends_reads_the_same(door, tmp_path):
    tmp = node_dir(tmp_path, door_sys=False)
    write_door_sys(tmp / "DOOR.SYS", line_end="\n")
    d = start(door, tmp)
    d.caller.wait_for(FIRST_PROMPT)
    d.console.wait_for("Jane Caller")
    d.key(KEYS["f8"])
    wait_ended(d)
    assert written_back(tmp) == expected_door_sys()


def test_door_sys_of_ten_lines_has_no_minutes_left(door, tmp_path):
    tmp = node_dir(tmp_path, door_sys=False)
    (tmp / "DOOR.SYS").write_bytes(b"".join(l.encode() + b"\r\n" for l in door_sys_lines()[:10]))
    d = start(door, tmp)
    d.caller.wait_for("Sorry, but your time has expired!")
    d.caller.wait_for(RELOADS)
    wait_ended(d)
    lines = written_back(tmp)
    assert len(lines) == 32
    assert lines[:10] == door_sys_lines()[:10]
    assert lines[18] == "0" and lines[10:18] == [""] * 4 + ["0", "0", "", ""]


def test_door_sys_with_nul_bytes(door, tmp_path):
    tmp = node_dir(tmp_path, door_sys=False)
    write_door_sys(tmp / "DOOR.SYS", {10: "Jane\0Caller", 11: "\0\0\0", 50: "a\0b"})
    d = start(door, tmp)
    d.caller.wait_for(FIRST_PROMPT)
    d.key(KEYS["f8"])
    wait_ended(d)
    lines = written_back(tmp)
    assert len(lines) == 52
    assert lines[9] == "Jane\0Caller" and lines[49] == "a\0b"


def test_door_sys_port_com99_is_a_local_call(door, tmp_path):
    tmp = node_dir(tmp_path, door_sys=False)
    write_door_sys(tmp / "DOOR.SYS", {1: "COM99:"})
    d = start(door, tmp)
    d.console.wait_for(FIRST_PROMPT)
    d.key(b"\r")
    d.console.wait_for("INSTRUCTIONS")
    d.key(KEYS["f8"])
    wait_ended(d)
    d.drain()
    assert d.caller.bytes_seen() == b""     # nothing went to a port that is not there
    assert written_back(tmp) == expected_door_sys(l1="COM99:")


# --- whatever the caller sends


def test_caller_bytes_0_to_255_at_a_prompt(door, tmp_path):
    tmp = node_dir(tmp_path)
    d = start(door, tmp)
    to_wager_prompt(d)
    seen = d.caller.mark()
    # Every byte but ENTER and the two backspaces (8 and DEL), then XON: the XOFF
    # among them holds the door's output on this XON/XOFF serial line until then.
    d.caller.send(bytes(b for b in range(256) if b not in (8, 13, 127)) + b"\x11")
    d.wait_input()
    echoed = re.sub(rb"\x1b\[[0-9;]*[A-Za-z]|\r\n", b"", d.caller.since(seen))
    # Only 32-126 are taken and echoed; the line wraps once at its only blank, and
    # the rest, without a blank, runs on in column 80.
    assert all(32 <= b <= 126 for b in echoed)
    assert echoed.endswith(bytes(range(ord("p"), 127)))
    assert d.caller.row(3).startswith(bytes(range(33, ord("p"))).decode())
    assert d.proc.poll() is None
    d.caller.send(b"\b" * 120 + b"5\r")
    d.caller.wait_for("ANSWER :")
    d.key(KEYS["f8"])
    wait_ended(d)


def test_xoff_from_the_caller_then_hang_up(door, tmp_path):
    tmp = node_dir(tmp_path)
    d = start(door, tmp)
    to_wager_prompt(d)
    d.caller.send(b"\x13" + b"x" * 50)     # output held: the first echo waits
    # The sysop's screen shows a key before the caller's send of it, which then waits.
    d.console.wait_for(WAGER_PROMPT + " x")
    d.waiting_to_send()
    ends_at_once(d, d.hang_up)
    assert written_back(tmp) == expected_door_sys()


def test_telnet_negotiation_in_the_middle_of_a_line(door, tmp_path):
    tmp = node_dir(tmp_path)
    d = door(["door.cfg", "*100", "/FD"], cwd=tmp, caller="socket", faketime=NOW,
             link_env=False,
             before_start=lambda dd: dd.env.update(KARVEL_LINK="telnet:%d" % dd.socket_fd))
    d.caller.wait_for(FIRST_PROMPT)
    d.type("\r\0")
    d.caller.wait_for("INSTRUCTIONS")
    d.type("\r\n")
    d.caller.wait_for(WAGER_PROMPT)
    # "1", a window-size report, a DO, "2", then CR NUL: the wager is 12.
    seen = d.caller.mark()
    d.caller.send(b"1\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0\xff\xfd\x01" b"2\r\0")
    d.caller.wait_for("ANSWER :")
    echoed = re.sub(rb"\x1b\[[0-9;]*[A-Za-z]", b"", d.caller.since(seen))
    assert echoed.startswith(b"12\r\n")
    d.key(KEYS["f8"])
    wait_ended(d)


def test_configuration_without_a_drop_file_line(door, tmp_path):
    tmp = node_dir(tmp_path)
    (tmp / "door.cfg").write_bytes(b"   \r\nTest BBS\r\nJane\r\nDoe\r\n%s\r\n" % str(tmp).encode())
    d = start(door, tmp)
    d.console.wait_for("Configuration error!  You must specify the path to one of the following:")
    d.console.wait_for("DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS or TRIBBS.SYS")
    wait_ended(d)
    assert d.caller.bytes_seen() == b""
    assert (tmp / "DOOR.SYS").read_bytes().count(b"\r\n") == 52    # untouched


def test_door_sys_of_200_lines_with_a_4_kib_line(door, tmp_path):
    tmp = node_dir(tmp_path, door_sys=False)
    long_line = "x" * 4096
    lines = door_sys_lines()
    lines[49] = long_line
    lines += ["extra %d" % n for n in range(53, 201)]
    (tmp / "DOOR.SYS").write_bytes(b"".join(l.encode() + b"\r\n" for l in lines))
    d = start(door, tmp)
    d.caller.wait_for(FIRST_PROMPT)
    d.key(KEYS["f8"])
    wait_ended(d)
    assert written_back(tmp) == expected_door_sys(l50=long_line)


def test_caller_flooding_a_mebibyte(door, tmp_path):
    tmp = node_dir(tmp_path)
    started = time.localtime()
    d = start(door, tmp, faketime=None)   # libfaketime re-reads its file at every clock read
    to_wager_prompt(d)
    # A mebibyte of bytes that no prompt takes, then a reply: read through, in order
    # (one character a pass, about 90 KB a second here: far above any caller's link).
    d.caller.send(b"\x01" * (1 << 20) + b"5\r")
    d.caller.wait_for("ANSWER :", timeout=40)
    d.key(KEYS["f8"])
    wait_ended(d)
    # On the real clock the flood can outlast a turn of the minute: line 19 counts it.
    ended = time.localtime()
    minutes = ((ended.tm_hour * 60 + ended.tm_min) - (started.tm_hour * 60 + started.tm_min)) % 1440
    assert written_back(tmp) == expected_door_sys(L19=str(60 - minutes))


def test_empty_lines_33_34_and_wide_numbers_come_back_whole(door, tmp_path):
    # Two BBS packages leave lines 33 and 34 empty in a 52-line file, and totals in
    # bytes do not fit 32 bits: all 52 lines go back, every number as it was.
    wide = {33: "", 34: "", 30: "5000000000", 31: "-4294967297", 46: "9000000000000",
            52: "2147483648"}
    tmp = node_dir(tmp_path, lines=wide)
    d = start(door, tmp)
    d.caller.wait_for(FIRST_PROMPT)
    d.key(KEYS["f8"])
    wait_ended(d)
    assert written_back(tmp) == expected_door_sys(**{"l%d" % n: v for n, v in wide.items()})
