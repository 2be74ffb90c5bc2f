"""Each recipe of the README's "Setting up on your BBS", done the way it says: the BBS's directory layout
under a temporary root, the drop file as that package writes it, the command line or
script the recipe gives, and the caller on the kind of connection that package hands
over. The caller plays to the first wager and leaves with 0 (or loses a wager, for the
one package that reads the result back)."""

import os
import signal
import stat
import time

import pytest

from harness import BINARY
from support import (CALL_RECORDS, DO, IAC, NOW, RELOADS, SB, SE, WAGER_PROMPT, WILL, filler,
                     game_files, i16, pcboard_sys_record, put, to_wager_prompt,
                     users_file_record, write_config)

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
NEGOTIATION = bytes([IAC, WILL, 31, IAC, SB, 31, 0, 80, 0, 25, IAC, SE, IAC, DO, 1])


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        return f.read()


def install_door(directory):
    """The door's directory: the program, the song file and the title screens."""
    directory.mkdir(parents=True, exist_ok=True)
    os.symlink(BINARY, directory / "melodarc")
    game_files(directory)


def place(path, data):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)
    return data


def run_script(path, door_dir, exports=""):
    """run.sh of the recipes: cd into the door's directory, then exec the door."""
    path.write_text("#!/bin/sh\n"
                    f"cd {door_dir} || exit 1\n"
                    f"{exports}"
                    "exec ./melodarc node$1.cfg /FD *100\n")
    path.chmod(path.stat().st_mode | stat.S_IXUSR)


def play_and_quit(d, balance="100"):
    to_wager_prompt(d, timeout=15)
    assert f"You currently Have  {balance}." in d.caller.text()
    d.type(b"0\r")
    d.caller.wait_for(RELOADS)
    assert d.wait() == 0


def door_sys_written(lines, minutes_left):
    """What the DOOR.SYS writer makes of a file of these lines after a call that used
    none of the caller's minutes: the date of line 17 with "-", line 19 the minutes
    left. A short file ends after line 32 or 33 when line 33 or 34 is empty; a full
    52-line file with those lines empty (as several packages write it) stays whole."""
    out = list(lines) + [""] * (52 - len(lines))
    date = out[16]
    out[16] = date[:2] + "-" + date[3:5] + "-" + date[-2:]
    out[18] = str(minutes_left)
    count = 52 if len(lines) > 34 else 32 if not out[32] else 33 if not out[33] else 52
    return b"".join(l.encode("cp437") + b"\r\n" for l in out[:count])


def lines_of(data):
    return data.decode("cp437").replace("\r\n", "\n").split("\n")[:-1]


def test_synchronet_standard_io_two_nodes_and_the_credit_change(door, tmp_path):
    # Command Line ./melodarc node%#.cfg /FD *%$ in /sbbs/xtrn/melodarc; DOOR32.SYS in
    # each node directory, which is also where Synchronet reads MODUSER.DAT.
    door_dir = tmp_path / "sbbs" / "xtrn" / "melodarc"
    install_door(door_dir)
    calls = {}
    for node, credits in ((1, "250"), (2, "40")):
        node_dir = tmp_path / "sbbs" / f"node{node}"
        drop = place(node_dir / "DOOR32.SYS", fixture(f"synchronet/node{node}/DOOR32.SYS"))
        write_config(door_dir / f"node{node}.cfg", f"{node_dir}/DOOR32.SYS", str(node_dir))
        calls[node] = (node_dir, drop, door([], cwd=door_dir, argv=[
            "./melodarc", f"node{node}.cfg", "/FD", f"*{credits}"], caller="stdio",
            caller_cooked=True, console=False, faketime=NOW))
    # Both nodes at once: node 1 leaves at the first wager, node 2 loses 10 credits.
    node1, node2 = calls[1][2], calls[2][2]
    for d in (node1, node2):
        to_wager_prompt(d, timeout=15)
    assert "You currently Have  250." in node1.caller.text()
    assert "You currently Have  40." in node2.caller.text()
    node2.type(b"10\r")
    node2.caller.wait_for("ANSWER :")
    node2.type(b"qqqq\r")
    node2.caller.wait_for("Want to Try Again")
    node2.type(b"N")
    node2.caller.wait_for("Want to try another one")
    node2.type(b"N")
    node1.type(b"0\r")
    for d in (node1, node2):
        d.caller.wait_for(RELOADS)
        assert d.wait() == 0
    # Line 1 of MODUSER.DAT is the credit change Synchronet adds to the account.
    assert (calls[1][0] / "MODUSER.DAT").read_bytes() == b" 0\r\n"
    assert (calls[2][0] / "MODUSER.DAT").read_bytes() == b"-10\r\n"
    for node_dir, drop, _ in calls.values():
        assert (node_dir / "DOOR32.SYS").read_bytes() == drop
    assert not (door_dir / "KARVEL.ERR").exists()


def test_synchronet_socket_variant(door, tmp_path):
    # I/O Method Socket, Use Shell: KARVEL_LINK=fd:%h ./melodarc node%#.cfg /FD *%$;
    # standard input and output are /dev/null, the proxy socket carries no telnet.
    door_dir = tmp_path / "sbbs" / "xtrn" / "melodarc"
    install_door(door_dir)
    node_dir = tmp_path / "sbbs" / "node1"
    write_config(door_dir / "node1.cfg", f"{node_dir}/DOOR32.SYS", str(node_dir))
    written = {}
    argv = ["/bin/true"]            # replaced once the socket's number is known

    def hand_over(d):
        lines = lines_of(fixture("synchronet/node1/DOOR32.SYS"))
        lines[0], lines[1] = "2", str(d.socket_fd)
        written["drop"] = place(node_dir / "DOOR32.SYS", ("\n".join(lines) + "\n").encode())
        argv[:] = ["/bin/sh", "-c",
                   f"KARVEL_LINK=fd:{d.socket_fd} ./melodarc node1.cfg /FD *250"]

    d = door([], cwd=door_dir, argv=argv, caller="socket", link_env=False, console=False,
             faketime=NOW, before_start=hand_over)
    play_and_quit(d, balance="250")
    assert (node_dir / "MODUSER.DAT").read_bytes() == b" 0\r\n"
    assert (node_dir / "DOOR32.SYS").read_bytes() == written["drop"]


def test_mystic(door, tmp_path):
    # Menu command D3, Data /mystic/doors/melodarc/run.sh %N; Mystic runs it through
    # /bin/sh with the caller on a cooked pty and a socket number on door32.sys line 2.
    root = tmp_path / "mystic"
    door_dir = root / "doors" / "melodarc"
    install_door(door_dir)
    run_script(door_dir / "run.sh", door_dir)
    drop = place(root / "temp1" / "door32.sys", fixture("mystic/door32.sys"))
    write_config(door_dir / "node1.cfg", f"{root}/temp1/door32.sys", f"{door_dir}/node1")
    (door_dir / "node1").mkdir()
    d = door([], cwd=root, argv=["/bin/sh", "-c", f"{door_dir}/run.sh 1"], caller="stdio",
             caller_cooked=True, console=False, faketime=NOW)
    play_and_quit(d)
    assert (door_dir / "node1" / "MODUSER.DAT").read_bytes() == b" 0\r\n"
    assert (root / "temp1" / "door32.sys").read_bytes() == drop
    assert not (root / "temp1" / "DOOR32.SYS").exists() or os.path.samefile(
        root / "temp1" / "DOOR32.SYS", root / "temp1" / "door32.sys")


def test_enigma(door, tmp_path):
    # abracadabra: cmd .../melodarc, args node{node}.cfg /FD *100, io stdio (node-pty);
    # DOOR.SYS names COM1:, which /FD must leave alone.
    root = tmp_path / "enigma-bbs"
    door_dir = root / "doors" / "melodarc"
    install_door(door_dir)
    drop = place(root / "drop" / "node1" / "DOOR.SYS", fixture("enigma/DOOR.SYS"))
    write_config(door_dir / "node1.cfg", f"{root}/drop/node1/DOOR.SYS", f"{door_dir}/node1")
    (door_dir / "node1").mkdir()
    d = door([], cwd=door_dir, argv=[str(door_dir / "melodarc"), "node1.cfg", "/FD", "*100"],
             caller="stdio", caller_cooked=True, console=False, faketime=NOW,
             env={"KARVEL_COM1": "/nonexistent/ttyS0"})
    play_and_quit(d)
    assert (root / "drop" / "node1" / "DOOR.SYS").read_bytes() == door_sys_written(
        lines_of(drop), 256)
    assert (door_dir / "node1" / "MODUSER.DAT").exists()


def test_wwiv_stdio(door, tmp_path):
    # Chain Filename "cd ... && exec ./melodarc node%N.cfg /FD *100", Exec Mode STDIO,
    # launched from the BBS root through bash; door.sys in the instance temp directory.
    root = tmp_path / "wwiv"
    door_dir = root / "doors" / "melodarc"
    install_door(door_dir)
    drop = place(root / "e" / "1" / "temp" / "door.sys", fixture("wwiv/door.sys"))
    write_config(door_dir / "node1.cfg", f"{root}/e/1/temp/door.sys", f"{door_dir}/node1")
    (door_dir / "node1").mkdir()
    d = door([], cwd=root, argv=[
        "/bin/bash", "-c", f"cd {door_dir} && exec ./melodarc node1.cfg /FD *100"],
        caller="stdio", caller_cooked=True, console=False, faketime=NOW,
        env={"KARVEL_COM1": "/nonexistent/ttyS0"})
    play_and_quit(d)
    temp = root / "e" / "1" / "temp"
    assert sorted(p.name for p in temp.iterdir()) == ["door.sys"]
    assert (temp / "door.sys").read_bytes() == door_sys_written(lines_of(drop), 60)


@pytest.mark.parametrize("package", ["wwiv-normal", "magicka-socket"])
def test_raw_telnet_socket(door, tmp_path, package):
    # WWIV Exec Mode Normal and Magicka stdio = false: the BBS's own telnet socket,
    # named by KARVEL_LINK=telnet:N; the caller's client negotiates on it.
    root = tmp_path / "bbs"
    door_dir = root / "doors" / "melodarc"
    install_door(door_dir)
    drop = place(root / "node1" / "door.sys", fixture("magicka/door.sys"))
    write_config(door_dir / "node1.cfg", f"{root}/node1/door.sys", f"{door_dir}/node1")
    (door_dir / "node1").mkdir()
    argv = ["/bin/true"]            # replaced once the socket's number is known

    def hand_over(d):
        if package == "wwiv-normal":
            argv[:] = ["/bin/bash", "-c", f"cd {door_dir} && KARVEL_LINK=telnet:{d.socket_fd} "
                       "exec ./melodarc node1.cfg /FD *100"]
        else:
            run_script(door_dir / "run.sh", door_dir, "export KARVEL_LINK=telnet:$2\n")
            argv[:] = [str(door_dir / "run.sh"), "1", str(d.socket_fd)]

    d = door([], cwd=root, argv=argv, caller="socket", link_env=False, console=False,
             faketime=NOW, before_start=hand_over)
    d.type(NEGOTIATION)
    d.caller.wait_for("Press (ENTER) to Continue", timeout=15)
    d.type(NEGOTIATION + b"\r")
    d.caller.wait_for("INSTRUCTIONS")
    d.type(b"\r" + NEGOTIATION)
    d.caller.wait_for(WAGER_PROMPT)
    d.type(b"0\r")
    d.caller.wait_for(RELOADS)
    assert d.wait() == 0
    assert (root / "node1" / "door.sys").read_bytes() == door_sys_written(lines_of(drop), 60)


def test_talisman(door, tmp_path):
    # RUNDOOR with data run.sh, the node number as $1; door32.sys says comm type 2 with
    # socket 8, which the door does not get on Linux: it plays on its standard streams.
    root = tmp_path / "home" / "bbs"
    door_dir = root / "doors" / "melodarc"
    install_door(door_dir)
    run_script(door_dir / "run.sh", door_dir)
    drop = place(root / "temp" / "1" / "door32.sys", fixture("talisman/door32.sys"))
    write_config(door_dir / "node1.cfg", f"{root}/temp/1/door32.sys", f"{door_dir}/node1")
    (door_dir / "node1").mkdir()
    d = door([], cwd=root, argv=[str(door_dir / "run.sh"), "1"], caller="stdio",
             caller_cooked=True, console=False, faketime=NOW)
    play_and_quit(d)
    assert (root / "temp" / "1" / "door32.sys").read_bytes() == drop
    assert (door_dir / "node1" / "MODUSER.DAT").read_bytes() == b" 0\r\n"


def test_envy_hang_up_writes_door_sys_back(door, tmp_path):
    # doors.toml script run.sh with the node as $1; a raw pty; at hang-up Envy closes
    # it: the door ends at once and still writes door.sys back.
    root = tmp_path / "home" / "bbs"
    door_dir = root / "doors" / "melodarc"
    install_door(door_dir)
    run_script(door_dir / "run.sh", door_dir)
    drop = place(root / "temp" / "1" / "door.sys", fixture("envy/door.sys"))
    write_config(door_dir / "node1.cfg", f"{root}/temp/1/door.sys", f"{door_dir}/node1")
    (door_dir / "node1").mkdir()
    d = door([], cwd=root, argv=[str(door_dir / "run.sh"), "1"], caller="stdio",
             console=False, faketime=NOW, env={"KARVEL_COM1": "/nonexistent/ttyS0"})
    to_wager_prompt(d, timeout=15)
    d.hang_up()
    assert d.wait(timeout=5) == 0
    assert (root / "temp" / "1" / "door.sys").read_bytes() == door_sys_written(
        lines_of(drop), 60)


def test_magicka_stdio(door, tmp_path):
    # doors.ini command run.sh, stdio = true: $1 node, $2 socket; a pty not set raw.
    root = tmp_path / "home" / "magicka"
    door_dir = root / "doors" / "melodarc"
    install_door(door_dir)
    run_script(door_dir / "run.sh", door_dir)
    drop = place(root / "node1" / "door.sys", fixture("magicka/door.sys"))
    write_config(door_dir / "node1.cfg", f"{root}/node1/door.sys", f"{door_dir}/node1")
    (door_dir / "node1").mkdir()
    d = door([], cwd=root, argv=[str(door_dir / "run.sh"), "1", "9"], caller="stdio",
             caller_cooked=True, console=False, faketime=NOW,
             env={"KARVEL_COM1": "/nonexistent/ttyS0"})
    play_and_quit(d)
    assert (root / "node1" / "door.sys").read_bytes() == door_sys_written(lines_of(drop), 60)


def test_dos_era_pcboard_on_a_serial_line(door, tmp_path):
    # The loop around DOSEMU: cd /opt/melodarc && KARVEL_DRIVE_C=... KARVEL_CONSOLE=stdio
    # ./melodarc pcb.cfg *100, no /FD; the modem line is COM1 (here a pty). DOS wrote
    # the files on the redirected drive in lower case.
    drive_c = tmp_path / "dosemu" / "drive_c"
    door_dir = tmp_path / "opt" / "melodarc"
    install_door(door_dir)
    sys_record = pcboard_sys_record()
    place(drive_c / "pcb" / "pcboard.sys", bytes(sys_record))
    dat = ["line %d" % n for n in range(1, 121)]
    dat[28], dat[77] = "C:\\PCB\\MAIN\\USERS", "0"
    place(drive_c / "pcb" / "pcboard.dat", "".join(l + "\r\n" for l in dat).encode())
    users = filler(2 * 400, 9)
    record = users[400:800]
    users_file_record(record, "SPRINGFIELD, IL", "555-765-4321", "555-123-4567", "N",
                      "A good caller", "991231")
    users[400:800] = record
    place(drive_c / "pcb" / "main" / "users", bytes(users))
    (drive_c / "pcb" / "melodarc").mkdir()
    (door_dir / "pcb.cfg").write_bytes(
        b"C:\\PCB\\PCBOARD.SYS\r\nTest BBS\r\nJane\r\nDoe\r\nC:\\PCB\\MELODARC\r\n")
    d = door([], cwd=tmp_path, faketime=NOW, argv=["/bin/sh", "-c",
             f"cd {door_dir} && KARVEL_DRIVE_C={drive_c} KARVEL_CONSOLE=stdio "
             "./melodarc pcb.cfg *100"])
    d.console.wait_for("Press (ENTER) to Continue", timeout=15)
    play_and_quit(d)
    written = bytearray(sys_record)
    put(written, 8, " ")
    put(written, 54, i16(20))       # logon 09:45, now 10:05
    put(written, 80, "12  ")
    assert (drive_c / "pcb" / "pcboard.sys").read_bytes() == bytes(written)
    assert (drive_c / "pcb" / "main" / "users").read_bytes() == bytes(users)
    assert [p.name.upper() for p in (drive_c / "pcb" / "melodarc").iterdir()] == ["MODUSER.DAT"]
    assert sorted(p.name for p in door_dir.iterdir()) == sorted(
        ["melodarc", "music.dat", "ansi.mus", "ascii.mus", "pcb.cfg"] + CALL_RECORDS)
    assert sorted(p.name for p in tmp_path.iterdir()) == sorted(
        ["dosemu", "opt", "stderr.log", ".faketime"])


@pytest.mark.parametrize("package", ["synchronet", "enigma"])
def test_hang_up_signalled_by_the_bbs(door, tmp_path, package):
    # Synchronet (Standard I/O) and ENiGMA signal a lost caller with SIGHUP to the
    # process they started: the door ends at once (Synchronet would send SIGTERM after
    # 5 s) and writes back what its drop file takes.
    door_dir = tmp_path / "door"
    install_door(door_dir)
    if package == "synchronet":
        drop_path = tmp_path / "node1" / "DOOR32.SYS"
        drop = place(drop_path, fixture("synchronet/node1/DOOR32.SYS"))
        want = drop
    else:
        drop_path = tmp_path / "node1" / "DOOR.SYS"
        drop = place(drop_path, fixture("enigma/DOOR.SYS"))
        want = door_sys_written(lines_of(drop), 256)
    write_config(door_dir / "node1.cfg", str(drop_path), str(tmp_path / "node1"))
    d = door([], cwd=door_dir, argv=["./melodarc", "node1.cfg", "/FD", "*100"],
             caller="stdio", caller_cooked=True, console=False, faketime=NOW)
    to_wager_prompt(d, timeout=15)
    started = time.monotonic()
    os.kill(d.proc.pid, signal.SIGHUP)
    assert d.wait(timeout=5) == 0
    assert time.monotonic() - started < 1.0
    assert drop_path.read_bytes() == want
    assert (tmp_path / "node1" / "MODUSER.DAT").read_bytes() == b" 0\r\n"
