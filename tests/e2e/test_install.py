"""`cmake --install build --prefix PREFIX` as a sysop runs it: what lands where, the
stripped program, the man page, and the logrotate file that ships with it."""

import filecmp
import grp
import os
import pwd
import re
import subprocess

from harness import BINARY, REPO
from support import fenced_blocks, readme_section

SHARE = ["music.dat", "ansi.mus", "ascii.mus", "melodarc.cfg", "run.sh", "melodarc.logrotate"]


def test_install_writes_the_program_the_song_pack_and_the_man_page_under_the_prefix(installed):
    prefix, written = installed
    expected = [prefix / "bin" / "melodarc", prefix / "share" / "man" / "man1" / "melodarc.1"]
    expected += [prefix / "share" / "melodarc" / name for name in SHARE]
    expected.append(prefix / "share" / "doc" / "melodarc" / "README.md")
    # Nothing outside the prefix (no door directory, no /etc), nothing left out.
    assert sorted(written) == sorted(str(p) for p in expected)
    build = os.path.dirname(BINARY)
    share = prefix / "share" / "melodarc"
    assert filecmp.cmp(share / "music.dat", os.path.join(build, "music.dat"), shallow=False)
    for name in ("ansi.mus", "ascii.mus", "melodarc.cfg", "run.sh", "melodarc.logrotate"):
        assert filecmp.cmp(share / name, os.path.join(REPO, "data", name), shallow=False), name
    for program in (prefix / "bin" / "melodarc", share / "run.sh"):
        assert os.access(program, os.X_OK), program
    readme = prefix / "share" / "doc" / "melodarc" / "README.md"
    assert filecmp.cmp(readme, os.path.join(REPO, "README.md"), shallow=False)
    # --help and the manual page send the sysop to it.
    shown = subprocess.run([str(prefix / "bin" / "melodarc"), "--help"], capture_output=True,
                           text=True, timeout=10)
    assert shown.returncode == 0 and shown.stdout.endswith(f"tells the rest:\n  {readme}\n")
    with open(prefix / "share" / "man" / "man1" / "melodarc.1") as f:
        assert "/share/doc/melodarc/README.md" in f.read()


def test_the_installed_program_is_stripped_and_runs(installed, tmp_path):
    prefix, _ = installed
    program = prefix / "bin" / "melodarc"
    sections = subprocess.run(["readelf", "-S", "-W", str(program)], capture_output=True,
                              text=True, check=True).stdout
    assert ".text" in sections
    assert ".symtab" not in sections and ".debug" not in sections
    assert program.stat().st_size < os.path.getsize(BINARY)
    # It starts and answers: no node listens in an empty directory.
    done = subprocess.run([str(program), "monitor"], cwd=tmp_path, capture_output=True,
                          text=True, timeout=10)
    assert done.returncode == 1
    assert "No node is listening" in done.stdout + done.stderr


def test_the_man_page_renders_without_warnings_and_covers_the_commands_and_variables(
        installed):
    prefix, _ = installed
    page = prefix / "share" / "man" / "man1" / "melodarc.1"
    checked = subprocess.run(["groff", "-man", "-ww", "-z", str(page)], capture_output=True,
                             text=True)
    assert checked.returncode == 0 and checked.stderr == ""
    shown = subprocess.run(["man", "-l", str(page)], capture_output=True, text=True,
                           env={**os.environ, "MANWIDTH": "200", "LC_ALL": "C.UTF-8"})
    assert shown.returncode == 0 and shown.stderr == ""
    text = shown.stdout
    headings = re.findall(r"^([A-Z][A-Z ]+)$", text, re.M)
    for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "CONFIGURATION FILE",
                    "DROP FILES", "ENVIRONMENT", "FILES", "EXIT STATUS", "DIAGNOSTICS"):
        assert heading in headings, heading
    synopsis = text.split("SYNOPSIS", 1)[1].split("DESCRIPTION", 1)[0]
    # Every command form the README gives, and the ones of the set-up and the songs.
    forms = re.findall(r"^ {4}melodarc (\S+)", readme_section("The command line"), re.M)
    assert forms
    for word in forms + ["LOCAL", "check", "monitor", "EDITOR", "songs", "scores"]:
        assert f"melodarc {word}" in synopsis, word
    assert "--help" in synopsis and "--version" in synopsis
    environment = text.split("\nENVIRONMENT\n", 1)[1].split("\nFILES\n", 1)[0]
    variables = re.findall(r"`([A-Z][A-Z0-9_]+)(?:<n>)?`",
                           readme_section("Environment variables"))
    assert "KARVEL_LINK" in variables and "SHELL" in variables
    for variable in variables:
        assert variable in environment, variable


def test_the_logrotate_file_rotates_the_logs_and_the_door_appends_after_it(installed,
                                                                           tmp_path):
    prefix, _ = installed
    door_dir = tmp_path / "door"
    door_dir.mkdir()
    old = b"Karvelin: ERROR #  53  in Line 10  ON 12-24-2026 AT 23:59:59\r\n"
    (door_dir / "KARVEL.ERR").write_bytes(old)
    shipped = (prefix / "share" / "melodarc" / "melodarc.logrotate").read_text()
    user = pwd.getpwuid(os.getuid()).pw_name
    group = grp.getgrgid(os.getgid()).gr_name
    assert "/sbbs/xtrn/melodarc/KARVEL.ERR" in shipped and "su bbs bbs" in shipped
    # The README shows the same rotation as ships, and no other anywhere.
    shown = [body for lang, body in fenced_blocks(readme_section("The door's logs")) if not lang]
    assert shown == ["".join(l + "\n" for l in shipped.splitlines() if not l.startswith("#"))]
    with open(os.path.join(REPO, "README.md"), encoding="utf-8") as f:
        rotations = [body for _, body in fenced_blocks(f.read())
                     if re.search(r"^\S*(KARVEL\.ERR|melodarc\.log)\b.*\{$", body, re.M)]
    assert rotations == shown
    before = (door_dir / "KARVEL.ERR").stat().st_ino
    config = tmp_path / "melodarc.logrotate"
    config.write_text(shipped.replace("/sbbs/xtrn/melodarc", str(door_dir))
                      .replace("su bbs bbs", f"su {user} {group}"))
    rotated = subprocess.run(["logrotate", "--force", "--state", str(tmp_path / "state"),
                              str(config)], capture_output=True, text=True)
    assert rotated.returncode == 0, rotated.stderr
    assert (door_dir / "KARVEL.ERR.1").read_bytes() == old
    # Renamed, not copied and truncated: a line on its way into it is not lost.
    assert (door_dir / "KARVEL.ERR.1").stat().st_ino == before
    assert (door_dir / "KARVEL.ERR").read_bytes() == b""
    # The next failure (a configuration file that is not there) is the file's only
    # line: the door appends, it never writes at an offset it kept.
    subprocess.run([str(prefix / "bin" / "melodarc"), "gone.cfg", "/FD", "*100"],
                   cwd=door_dir, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=20)
    lines = (door_dir / "KARVEL.ERR").read_bytes().split(b"\r\n")
    assert len(lines) == 2 and lines[1] == b""
    assert re.fullmatch(rb"Karvelin: ERROR #  53  in Line 10  ON [-0-9]+ AT [:0-9]+", lines[0])
