"""The song file under stress: editors and song tools at once, a full disk, a dead
terminal, a song file the BBS user may only read, and none at all."""

import fcntl
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time

import pytest

from harness import BINARY, POLL_SYSCALL, program_for_other_users
from support import YELLOW, ends_at_once, game_files, node_dir, song_record, start, \
    to_wager_prompt, write_config, write_door_sys

MENU_PROMPT = "[5] Quit"


def records(prefix, n):
    return [song_record(b"Clue %d" % i, b"T120CDE", b"%s %d" % (prefix, i)) for i in range(n)]


def titles(path):
    data = path.read_bytes()
    assert len(data) % 237 == 0
    return [data[i + 158:i + 237].rstrip(b" ") for i in range(0, len(data), 237)]


def plain_editor(cwd, keys):
    """The editor on pipes (no terminal): keys as its whole input."""
    p = subprocess.Popen([BINARY, "EDITOR"], cwd=cwd, stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    p.keys = keys
    return p


def adds(prefix, n):
    songs = b"".join(b"Clue\nT120CDE\n%s %d\n%s" % (prefix, i, b"y\n" if i < n - 1 else b"n\n")
                     for i in range(n))
    return b"1\n" + songs + b"5\n"


def test_editors_and_an_import_at_once_lose_no_change(tmp_path):
    """Four editors add 25 songs each, one deletes record 1 fifty times and an import
    appends 20, all at once: every change lands, each on the file as the one before it
    left it."""
    (tmp_path / "music.dat").write_bytes(b"".join(records(b"OLD", 60)))
    pack = tmp_path / "more.txt"
    pack.write_text("".join("clue: c\nnotes: CDE\ntitle: IMPORTED %d\n\n" % i for i in range(20)))
    procs = [plain_editor(tmp_path, adds(b"ADDER%d" % k, 25)) for k in range(4)]
    procs.append(plain_editor(tmp_path, b"4\n1\ny\n" * 50 + b"5\n"))
    procs.append(subprocess.Popen([BINARY, "songs", "import", str(pack), "--append"],
                                  cwd=tmp_path, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE))
    talks = [threading.Thread(target=p.communicate, args=(getattr(p, "keys", None), 120))
             for p in procs]
    for t in talks:
        t.start()
    for t in talks:
        t.join()
    assert [p.returncode for p in procs] == [0] * 6
    got = titles(tmp_path / "music.dat")
    # Adds and the import go after the last record, so the deletes always take an old one.
    assert got[:10] == [b"OLD %d" % i for i in range(50, 60)]
    rest = got[10:]
    assert len(rest) == 120
    for k in range(4):
        assert [t for t in rest if t.startswith(b"ADDER%d " % k)] == \
            [b"ADDER%d %d" % (k, i) for i in range(25)]
    imported = [i for i, t in enumerate(rest) if t.startswith(b"IMPORTED")]
    assert [rest[i] for i in imported] == [b"IMPORTED %d" % i for i in range(20)]
    assert imported == list(range(imported[0], imported[0] + 20)), "one change, in one piece"
    assert sorted(os.listdir(tmp_path)) == ["more.txt", "music.dat", "music.lck"]


def namespaces_work():
    return subprocess.run(["unshare", "-rm", "true"], capture_output=True).returncode == 0


# 17 records end 67 bytes before the end of a 4 KiB page: an 18th record written in
# place would leave its first 67 bytes behind on a full disk.
FULL_DISK_CHANGES = [
    pytest.param([BINARY, "EDITOR"], b"1\nClue\nT120CDE\nNEW\n\n5\n", "The song was not saved:",
                 id="editor-add"),
    pytest.param([BINARY, "EDITOR"], b"2\n3\nNew clue\n\nNEW\n\n5\n", "The song was not saved:",
                 id="editor-edit"),
    pytest.param([BINARY, "EDITOR"], b"4\n2\ny\n\n5\n", "Nothing was deleted:", id="editor-delete"),
    pytest.param([BINARY, "songs", "import", "../more.txt", "--append"], b"",
                 "was not changed: Disk Full (error 61)", id="import-append"),
    pytest.param([BINARY, "songs", "import", "../more.txt"], b"",
                 "was not changed: Disk Full (error 61)", id="import"),
]


@pytest.mark.skipif(not namespaces_work(), reason="needs a mount namespace for a small tmpfs")
@pytest.mark.parametrize("command, keys, told", FULL_DISK_CHANGES)
def test_a_change_on_a_full_disk_leaves_the_file_as_it_was(tmp_path, command, keys, told):
    songs = b"".join(records(b"OLD", 17))
    (tmp_path / "music.dat").write_bytes(songs)
    (tmp_path / "more.txt").write_text("clue: c\nnotes: CDE\ntitle: MORE\n")
    disk = tmp_path / "disk"
    disk.mkdir()
    # A tmpfs of its own, filled up, in a mount namespace of this command alone; what
    # the door left is copied out before the namespace goes.
    script = (
        'mount -t tmpfs -o size=64k tmpfs disk && cp music.dat disk/ && cd disk && '
        '(dd if=/dev/zero of=fill bs=4k 2>/dev/null; true) && '
        '"$@" >../out.txt 2>&1; status=$?; ls -a >../listing.txt; cp music.dat ../after.dat; '
        'exit $status')
    p = subprocess.run(["unshare", "-rm", "sh", "-c", script, "sh"] + command, cwd=tmp_path,
                       input=keys, timeout=30)
    out = (tmp_path / "out.txt").read_text(errors="replace")
    assert told in out
    assert (tmp_path / "after.dat").read_bytes() == songs
    assert (tmp_path / "listing.txt").read_text().split() == \
        [".", "..", "fill", "music.dat", "music.lck"], "no temporary file left behind"
    assert p.returncode == (0 if command[1] == "EDITOR" else 1)


HANG_UPS = [
    pytest.param(lambda d: d.console.close(), id="terminal-gone"),
    pytest.param(lambda d: os.kill(d.proc.pid, signal.SIGHUP), id="sighup"),
    pytest.param(lambda d: os.kill(d.proc.pid, signal.SIGTERM), id="sigterm"),
]


@pytest.mark.parametrize("end", HANG_UPS)
def test_the_editor_ends_in_order_when_its_terminal_goes(door, tmp_path, end):
    """The editor's terminal is not its controlling terminal (a session of its own), as
    with a sysop's terminal that a remote login gave it: a hang-up shows only on the
    descriptor. Midway through typing a song it ends at once, nothing saved."""
    songs = b"".join(records(b"OLD", 3))
    (tmp_path / "music.dat").write_bytes(songs)
    d = door(["EDITOR"], cwd=tmp_path, caller=None)
    d.console.wait_for(MENU_PROMPT)
    d.key(b"1\r")
    d.console.wait_for("Clue (79 characters long)")
    d.key(b"Half a clue")
    d.wait_asleep()
    end(d)
    assert d.wait(5) == 0
    assert (tmp_path / "music.dat").read_bytes() == songs
    assert not any(name.startswith(".melodarc-") for name in os.listdir(tmp_path))


@pytest.mark.parametrize("end", HANG_UPS)
def test_an_editor_waiting_for_another_change_ends_at_a_signal_or_hang_up(door, tmp_path, end):
    """Another change holds music.lck: the editor says it waits, and a signal or its
    terminal's hang-up ends it then, while the lock is still held, the change not made."""
    songs = b"".join(records(b"OLD", 3))
    (tmp_path / "music.dat").write_bytes(songs)
    d = door(["EDITOR"], cwd=tmp_path, caller=None)
    d.console.wait_for(MENU_PROMPT)
    with open(tmp_path / "music.lck", "w") as held:
        fcntl.flock(held, fcntl.LOCK_EX)
        d.key(b"4\r")
        d.console.wait_for("Number of Record to Delete:")
        d.key(b"2\r")
        d.console.wait_for("Delete this song [Y/N]?")
        d.key(b"y\r")
        d.console.wait_for("Waiting for another change of the song file to finish...")
        end(d)
        assert d.wait(5) == 0
    assert (tmp_path / "music.dat").read_bytes() == songs
    assert "Nothing was deleted" not in d.console.text()


def test_a_game_reads_a_song_file_it_may_not_write(door):
    """A root-owned 0644 music.dat, the door run as another user: the game plays."""
    if os.geteuid() != 0:
        pytest.skip("needs root to run the door as another user")
    top = tempfile.mkdtemp()
    try:
        os.chmod(top, 0o755)
        node = os.path.join(top, "node")
        os.mkdir(node)
        from pathlib import Path
        node_dir(Path(node), YELLOW)
        for name in os.listdir(node):
            if name != "music.dat":
                os.chown(os.path.join(node, name), 65534, 65534)
        os.chown(node, 65534, 65534)
        os.chmod(os.path.join(node, "music.dat"), 0o644)
        d = start(door, Path(node), caller="stdio", console=False, faketime=None,
                  argv=["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                        program_for_other_users(), "door.cfg", "/FD", "*100"])
        to_wager_prompt(d)
        d.type(b"10\r")
        d.caller.wait_for("ANSWER :")
        assert "A yellow boat under the sea" in d.caller.text()
        assert not os.path.exists(os.path.join(node, "KARVEL.ERR"))
        d.close()
    finally:
        shutil.rmtree(top)


PACK = os.path.join(os.path.dirname(BINARY), "music.dat")   # the build's own
MISSING = f": copy the song pack {PACK} there, or make one with \"melodarc songs import\""
REPLACE = (f": replace it with the song pack {PACK} (copied beside it, then renamed over it),"
           " or make it with \"melodarc songs import\"")


@pytest.mark.parametrize("content,said", [
    (None, "there is no song file {dir}/music.dat"),
    (b"", "the song file {dir}/music.dat is empty"),
    (b"just some text\r\n", "the song file {dir}/music.dat holds 16 bytes, less than one "
                            "237-byte record"),
    (b" " * 237 * 2 + b"\0" * 40, "the song file {dir}/music.dat holds no song: none of its 2 "
                                 "records has a title (blanks or zero bytes only); its 514 bytes "
                                 "are no whole number of 237-byte records"),
], ids=["missing", "empty", "text", "blank-records"])
def test_a_game_without_songs_tells_the_sysop_what_is_wrong_with_the_file(door, tmp_path, content,
                                                                            said):
    node_dir(tmp_path, YELLOW)
    if content is None:
        (tmp_path / "music.dat").unlink()
    else:
        (tmp_path / "music.dat").write_bytes(content)
    d = start(door, tmp_path)
    d.caller.wait_for("Press (ENTER) to Continue")
    d.type(b"\r")
    d.caller.wait_for("INSTRUCTIONS")
    d.type(b"\r")
    d.caller.wait_for("There are no songs to play.")
    d.type(b"\r")
    assert d.wait() == 0
    assert (tmp_path / "music.dat").exists() == (content is not None)
    assert not (tmp_path / "KARVEL.ERR").exists()
    lines = (tmp_path / "stderr.log").read_text().splitlines()
    assert lines == ["melodarc: " + said.format(dir=tmp_path) +
                     (MISSING if content is None else REPLACE)]


def test_a_hang_up_while_the_song_file_is_copied_over_ends_the_door_at_once(door, tmp_path):
    # The draw after a song finds music.dat emptied (cp has just begun writing over it) and
    # waits in short polls for it to be whole again; the caller's hang-up ends that wait.
    node_dir(tmp_path, YELLOW)
    d = start(door, tmp_path)
    to_wager_prompt(d)
    d.type("10\r")
    d.caller.wait_for("ANSWER :")
    d.type("yellow submarine\r")
    d.caller.wait_for("Want to try another one [Y/N] ?")
    (tmp_path / "music.dat").write_bytes(b"")
    d.type("y")

    def in_copy_wait():
        with open(f"/proc/{d.proc.pid}/syscall") as f:
            fields = f.read().split()
        return fields[0] == str(POLL_SYSCALL) and int(fields[3], 16) <= 50

    deadline = time.monotonic() + 10
    while not in_copy_wait():
        assert d.proc.poll() is None, "the door ended before it waited for the song file"
        assert time.monotonic() < deadline, "the door waits for the song file in no poll"
        time.sleep(0.002)
    ends_at_once(d, d.hang_up, watching="caller")


def test_a_change_keeps_the_song_files_mode(tmp_path):
    (tmp_path / "music.dat").write_bytes(b"".join(records(b"OLD", 3)))
    os.chmod(tmp_path / "music.dat", 0o640)
    p = plain_editor(tmp_path, b"4\n2\ny\n5\n")
    p.communicate(p.keys, timeout=10)
    assert titles(tmp_path / "music.dat") == [b"OLD 0", b"OLD 2"]
    assert (tmp_path / "music.dat").stat().st_mode & 0o7777 == 0o640


def test_a_change_keeps_the_song_files_owner_and_group(tmp_path):
    if os.geteuid() != 0:
        pytest.skip("needs root to give the file to another user")
    (tmp_path / "music.dat").write_bytes(b"".join(records(b"OLD", 3)))
    os.chown(tmp_path / "music.dat", 65534, 65534)
    p = plain_editor(tmp_path, b"4\n2\ny\n5\n")
    p.communicate(p.keys, timeout=10)
    assert titles(tmp_path / "music.dat") == [b"OLD 0", b"OLD 2"]
    st = (tmp_path / "music.dat").stat()
    assert (st.st_uid, st.st_gid) == (65534, 65534)
