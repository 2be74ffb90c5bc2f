"""`melodarc setup` on real files, run as a sysop runs it: run twice it changes nothing; a
file the sysop changed is left and named, one removed is made again; as root with --user
the files become that user's (those made before too) with the modes of the README's table
and the checks run as that user; what it cannot do is refused before a file is made."""

import os
import shutil
import stat
import subprocess
import tempfile
from pathlib import Path

import pytest

from harness import BINARY, program_for_other_users

PASSED = "\nDone: no node's check failed.\n"
RECORD = 237


def run_setup(program, args, cwd, user=None):
    return subprocess.run([str(program), "setup"] + [str(a) for a in args], cwd=cwd,
                          capture_output=True, text=True, stdin=subprocess.DEVNULL, timeout=60,
                          user=user, group=user, extra_groups=[] if user is not None else None)


def tree(directory):
    """Every entry under directory: its kind, content (a link's target), mode, owner and
    modification time."""
    seen = {}
    for root, dirs, files in os.walk(directory):
        for name in dirs + files:
            path = os.path.join(root, name)
            st = os.lstat(path)
            if stat.S_ISLNK(st.st_mode):
                content = os.readlink(path)
            elif stat.S_ISREG(st.st_mode):
                content = Path(path).read_bytes()
            else:
                content = None
            seen[path] = (content, st.st_mode, st.st_uid, st.st_mtime_ns)
    return seen


def reported(output, word):
    """The paths of the output's lines that start with this word (created, unchanged,
    adjusted, left)."""
    return [line[11:].split(": ")[0] for line in output.splitlines() if line.startswith(word + " ")]


def test_run_twice_it_changes_nothing_and_the_sysops_own_files_are_left(tmp_path, installed):
    program = installed[0] / "bin" / "melodarc"
    share = installed[0] / "share" / "melodarc"
    door = tmp_path / "bbs" / "doors" / "melodarc"
    args = [door, "--bbs", "talisman", "--nodes", "1-2", "--name", "Night Owl", "--sysop", "Ann Lee"]
    first = run_setup(program, args, tmp_path)
    assert first.returncode == 0, first.stdout + first.stderr
    assert first.stdout.count("\nNode ") == 2 and first.stdout.endswith(PASSED)
    made = reported(first.stdout, "created")
    assert str(door / "node2.cfg") in made and str(door / "run.sh") in made
    assert (door / "node2.cfg").read_text() == (
        f"{tmp_path}/bbs/temp/2/door32.sys\nNight Owl\nAnn\nLee\n{door}/node2\n")
    assert (door / "run.sh").read_bytes() == (share / "run.sh").read_bytes()
    before = tree(tmp_path)

    second = run_setup(program, args, tmp_path)
    assert second.returncode == 0, second.stdout + second.stderr
    assert tree(tmp_path) == before
    assert reported(second.stdout, "created") == [] and reported(second.stdout, "left") == []
    # The directories above the door's are named only when made.
    assert reported(second.stdout, "unchanged") == [p for p in made if p.startswith(str(door))]

    # An edited configuration, a song file of the sysop's own five songs, a title screen
    # removed: the first two stay as they are, the third is made again.
    edited = (door / "node2.cfg").read_text().replace("Night Owl", "The Owl's Nest")
    (door / "node2.cfg").write_text(edited)
    own_songs = (share / "music.dat").read_bytes()[:5 * RECORD]
    (door / "music.dat").write_bytes(own_songs)
    (door / "ascii.mus").unlink()
    third = run_setup(program, args, tmp_path)
    assert third.returncode == 0, third.stdout + third.stderr
    assert reported(third.stdout, "left") == [str(door / "music.dat"), str(door / "node2.cfg")]
    assert f"left       {door}/node2.cfg: it differs from what setup writes" in third.stdout
    assert reported(third.stdout, "created") == [str(door / "ascii.mus")]
    assert (door / "node2.cfg").read_text() == edited
    assert (door / "music.dat").read_bytes() == own_songs
    assert (door / "ascii.mus").read_bytes() == (share / "ascii.mus").read_bytes()
    assert "music.dat: 5 songs" in third.stdout


@pytest.mark.skipif(os.geteuid() != 0, reason="giving files to another user needs root")
def test_as_root_the_files_become_the_bbs_users_and_its_checks_run_as_it(installed):
    program = installed[0] / "bin" / "melodarc"
    base = Path(tempfile.mkdtemp(prefix="melodarc-setup-"))   # where nobody may enter
    try:
        os.chmod(base, 0o755)
        door = base / "mystic" / "doors" / "melodarc"
        args = [door, "--bbs", "mystic", "--nodes", "1-2"]
        # First without --user: every file root's. Then with it: the same files given to
        # nobody, their content as it was.
        as_root = run_setup(program, args, base)
        assert as_root.returncode == 0, as_root.stdout + as_root.stderr
        done = run_setup(program, args + ["--user", "nobody"], base)
        assert done.returncode == 0, done.stdout + done.stderr
        assert reported(done.stdout, "created") == []
        assert done.stdout.count(f"user nobody in {door} (the user") == 2, done.stdout
        assert done.stdout.endswith(PASSED)
        nobody = 65534
        want = {  # path: (owner, mode)
            base / "mystic": (0, 0o755), base / "mystic" / "doors": (0, 0o755),
            door: (nobody, 0o755), door / "node1": (nobody, 0o755), door / "node2": (nobody, 0o755),
            door / "music.dat": (nobody, 0o644), door / "ansi.mus": (nobody, 0o644),
            door / "ascii.mus": (nobody, 0o644), door / "run.sh": (nobody, 0o755),
            door / "node1.cfg": (nobody, 0o644), door / "node2.cfg": (nobody, 0o644),
            door / "bbs-mystic.txt": (nobody, 0o644),
        }
        assert sorted(reported(done.stdout, "adjusted")) == sorted(
            str(p) for p, (uid, _) in want.items() if uid == nobody), done.stdout
        found = {Path(p): (uid, stat.S_IMODE(mode)) for p, (_, mode, uid, _) in tree(base).items()
                 if not stat.S_ISLNK(mode)}
        assert found == want
        link = os.lstat(door / "melodarc")
        assert stat.S_ISLNK(link.st_mode) and link.st_uid == 0
        assert os.readlink(door / "melodarc") == str(program)
        before = tree(base)
        again = run_setup(program, args + ["--user", "nobody"], base)
        assert again.returncode == 0 and reported(again.stdout, "adjusted") == []
        assert tree(base) == before
    finally:
        shutil.rmtree(base, ignore_errors=True)


KINDS = "--bbs synchronet|mystic|enigma|wwiv|talisman|envy|magicka\n"
# Who runs it, the words after setup, what it says on standard error, and whether the
# usage (naming the kinds there are) follows.
REFUSED = [
    pytest.param(65534, ["--bbs", "envy", "--user", "root"],
                 "--user root: only root can give the files to another user; run setup as "
                 "root, or leave --user out and the files are yours (nobody)", False,
                 id="not-root"),
    pytest.param(None, ["--bbs", "envy", "--user", "no-such-user-here"],
                 "there is no user no-such-user-here", False, id="no-such-user"),
    pytest.param(None, ["--bbs", "rlogin"], "--bbs rlogin is not available yet", True,
                 id="rlogin"),
    pytest.param(None, ["--bbs", "envy", "--nodes", "3-1"], "--nodes 3-1: give N or N-M", True,
                 id="nodes-backwards"),
]


@pytest.mark.parametrize("user,words,says,usage", REFUSED)
def test_what_it_cannot_do_is_refused_before_a_file_is_made(user, words, says, usage):
    base = Path(tempfile.mkdtemp(prefix="melodarc-setup-"))
    try:
        os.chmod(base, 0o777)
        program = program_for_other_users() if user is not None else BINARY
        done = run_setup(program, [base / "door"] + words, base, user=user)
        assert done.returncode == 2
        assert says in done.stderr, done.stderr
        assert (KINDS in done.stderr) == usage, done.stderr
        assert os.listdir(base) == []
    finally:
        shutil.rmtree(base, ignore_errors=True)
