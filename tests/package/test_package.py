"""The Debian package as a sysop meets it: what the .deb holds and how its program was
built; its whole life through apt on this machine: install, a new door and a local call
on it, an upgrade to a rebuilt package, remove and purge, with the door's directory
untouched throughout; and its install on a minimal Debian in a chroot, with a call. scripts/package_test.sh builds the two packages and names them in
MELODARC_DEBS (the first, then the rebuilt one); the package is purged at the end
whatever happens. scripts/arm64.sh names the arm64 package there and runs the first test
alone, the program under qemu."""

import hashlib
import os
import re
import shutil
import subprocess
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "e2e"))

from harness import Door  # noqa: E402
from support import WAGER_PROMPT, write_door_sys  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SHARE = "/usr/share/melodarc"
LOGROTATE = "/etc/logrotate.d/melodarc"
MIRROR = os.environ.get("MELODARC_DEBIAN_MIRROR", "http://deb.debian.org/debian")
OWN_SONGS = ("clue:  A song of the sysop's own, which no upgrade may replace\n"
             "notes: T120O3L4CDEFGAB\n"
             "title: THE SYSOPS OWN SONG\n")


def run(*argv, cwd=None, check=True):
    done = subprocess.run(list(argv), cwd=cwd, capture_output=True, text=True,
                          env={**os.environ, "DEBIAN_FRONTEND": "noninteractive"},
                          stdin=subprocess.DEVNULL, timeout=300)
    if check:
        assert done.returncode == 0, f"{argv}: {done.stdout}{done.stderr}"
    return done


def field(deb, name):
    return run("dpkg-deb", "-f", deb, name).stdout.strip()


def installed_version():
    """The installed version of melodarc, None when it is not installed."""
    done = run("dpkg-query", "-W", "-f=${db:Status-Status} ${Version}", "melodarc", check=False)
    status, _, version = done.stdout.partition(" ")
    return version if done.returncode == 0 and status == "installed" else None


def apt_install(deb):
    """apt-get install ./NAME.deb, as a sysop types it in the package's directory."""
    run("apt-get", "install", "-y", "./" + os.path.basename(deb), cwd=os.path.dirname(deb))


def snapshot(directory):
    """Every entry under directory: a file's digest and mode, a link's target."""
    seen = {}
    for root, dirs, files in os.walk(directory):
        for name in dirs + files:
            path = os.path.join(root, name)
            st = os.lstat(path)
            if os.path.islink(path):
                seen[path] = ("link", os.readlink(path))
            elif os.path.isfile(path):
                with open(path, "rb") as f:
                    seen[path] = (hashlib.sha256(f.read()).hexdigest(), st.st_mode)
            else:
                seen[path] = ("dir", st.st_mode)
    return seen


def named_debs():
    named = os.environ.get("MELODARC_DEBS", "").split()
    if not named or not all(os.path.isfile(p) for p in named):
        pytest.fail("MELODARC_DEBS must name the packages (scripts/package_test.sh builds them)")
    return [os.path.abspath(p) for p in named]


def runner(deb):
    """What runs the package's program here: itself, or qemu for another architecture."""
    arch = field(deb, "Architecture")
    if arch == run("dpkg", "--print-architecture").stdout.strip():
        return []
    return ["/usr/bin/qemu-" + {"arm64": "aarch64", "armhf": "arm"}.get(arch, arch) + "-static"]


@pytest.fixture(scope="module")
def debs():
    """The package and its rebuild, for this machine's architecture."""
    named = [deb for deb in named_debs() if not runner(deb)]
    if len(named) != 2:
        pytest.fail("MELODARC_DEBS must name the package and its rebuild")
    if installed_version() is not None:
        pytest.fail("melodarc is installed on this machine already: the test would replace it")
    yield named
    if run("dpkg-query", "-W", "melodarc", check=False).returncode == 0:
        run("apt-get", "purge", "-y", "melodarc", check=False)


def check_contents(deb, tmp):
    listed = run("dpkg-deb", "--contents", deb).stdout.splitlines()
    files = sorted(line.split()[-1].lstrip(".") for line in listed if not line.startswith("d"))
    assert files == sorted(
        ["/usr/bin/melodarc", LOGROTATE, "/usr/share/man/man1/melodarc.1.gz",
         "/usr/share/doc/melodarc/README.md.gz", "/usr/share/doc/melodarc/changelog.gz",
         "/usr/share/doc/melodarc/copyright"]
        + [f"{SHARE}/{name}" for name in ("music.dat", "ansi.mus", "ascii.mus", "melodarc.cfg",
                                           "run.sh", "melodarc.logrotate")])
    tmp.mkdir(parents=True)
    control = tmp / "control"
    run("dpkg-deb", "--control", deb, str(control))
    assert (control / "conffiles").read_text().split() == [LOGROTATE]
    # Nothing run at install or removal: no maintainer script touches a door.
    assert not [name for name in ("preinst", "postinst", "prerm", "postrm")
                if (control / name).exists()]
    with open(os.path.join(REPO, "CMakeLists.txt")) as f:
        version = re.search(r"project\(melodarc VERSION (\S+)", f.read()).group(1)
    assert field(deb, "Version").split("+")[0] == version

    root = tmp / "root"
    run("dpkg-deb", "--extract", deb, str(root))
    program = str(root / "usr/bin/melodarc")
    assert run(*runner(deb), program, "--version").stdout == f"melodarc {version}\n"
    # The hardening of dpkg-buildflags: a position-independent program, its relocations
    # read-only after a load that binds every symbol, the stack protector, and the
    # checked forms of the C library's functions (_FORTIFY_SOURCE).
    header = run("readelf", "-W", "--file-header", "--program-headers", "--dynamic",
                 program).stdout
    assert "DYN (Position-Independent Executable file)" in header
    assert "GNU_RELRO" in header and "BIND_NOW" in header and "PIE" in header
    symbols = run("readelf", "-W", "--dyn-syms", program).stdout
    assert "__stack_chk_fail" in symbols
    assert any(word.startswith("__") and "_chk@" in word for word in symbols.split()
               if not word.startswith("__stack_chk"))
    sections = run("readelf", "-W", "--section-headers", program).stdout
    assert ".debug_info" not in sections  # the debugging information is in melodarc-dbgsym
    # The rotation in /etc is the shipped one, read by logrotate as empty until the sysop
    # names a door directory and its user in it.
    etc = (root / LOGROTATE.lstrip("/")).read_text()
    shipped = (root / SHARE.lstrip("/") / "melodarc.logrotate").read_text()
    stanza = [line for line in shipped.splitlines() if not line.startswith("#")]
    assert stanza and all("#" + line in etc.splitlines() for line in stanza)
    assert all(line.startswith("#") for line in etc.splitlines())


def test_the_package_holds_the_program_its_files_and_one_conffile(tmp_path):
    for deb in named_debs():
        check_contents(deb, tmp_path / os.path.basename(deb))


def local_call(door_dir, argv, wav):
    """A local call in door_dir (argv starts the program there, wav is KARVEL_WAV as the
    program sees it): the title, the instructions, a wager of 10 lost at the first wrong
    answer, no other song. What MODUSER.DAT says at the end."""
    d = Door([], door_dir, caller=None, env={"KARVEL_WAV": wav}, argv=argv)
    try:
        d.console.wait_for("Press (ENTER) to Continue")
        d.key(b"\r")
        d.console.wait_for("INSTRUCTIONS")
        d.key(b"\r")
        d.console.wait_for(WAGER_PROMPT)
        d.key(b"10\r")
        d.console.wait_for("ANSWER :")
        d.key(b"NO SUCH SONG\r")
        d.console.wait_for("Want to Try Again")
        d.key(b"n")
        d.console.wait_for("Want to try another one")
        d.key(b"n")
        d.console.wait_for("Your Total Winnings/Losses Were : -10")
        assert d.wait(timeout=20) == 0
    finally:
        d.close()
    os.unlink(door_dir / "tune.wav")  # the tune of the song was played
    assert (door_dir / "stderr.log").read_bytes() == b""
    os.unlink(door_dir / "stderr.log")
    return (door_dir / "MODUSER.DAT").read_bytes()


def test_install_a_door_and_a_call_upgrade_remove_and_purge(debs, tmp_path):
    first, rebuilt = debs
    apt_install(first)
    assert installed_version() == field(first, "Version")
    assert run("man", "-w", "melodarc").stdout.strip() == "/usr/share/man/man1/melodarc.1.gz"
    assert run("logrotate", "-d", LOGROTATE).returncode == 0

    # A new door made by the installed program's own set-up command, then checked with a
    # copy of the drop file the BBS would write.
    door_dir = tmp_path / "bbs" / "doors" / "melodarc"
    made = run("melodarc", "setup", str(door_dir), "--bbs", "enigma", "--nodes", "1-1",
               check=False)
    assert made.returncode == 0, made.stdout + made.stderr
    assert os.readlink(door_dir / "melodarc") == "/usr/bin/melodarc"
    for name in ("music.dat", "ansi.mus", "ascii.mus"):
        assert (door_dir / name).read_bytes() == open(f"{SHARE}/{name}", "rb").read()
    (tmp_path / "copy").mkdir()
    write_door_sys(tmp_path / "copy" / "DOOR.SYS")
    checked = run(str(door_dir / "melodarc"), "check", "node1.cfg", "/FD", "*100",
                  "--drop-file", str(tmp_path / "copy" / "DOOR.SYS"), cwd=door_dir, check=False)
    assert checked.returncode == 0, checked.stdout + checked.stderr
    assert checked.stdout.rstrip().endswith("A call with this set-up would work.")
    program = str(door_dir / "melodarc")
    assert local_call(door_dir, [program, "LOCAL", "*100"], str(door_dir / "tune.wav")) == \
        b"-10\r\n"

    # The sysop's own songs and rotation, which the upgrade must keep.
    (door_dir / "own.txt").write_text(OWN_SONGS)
    run(str(door_dir / "melodarc"), "songs", "import", "own.txt", cwd=door_dir)
    with open(LOGROTATE, "a") as f:
        f.write("# the sysop's line\n")
    door_before = snapshot(door_dir)

    apt_install(rebuilt)
    assert installed_version() == field(rebuilt, "Version") != field(first, "Version")
    assert snapshot(door_dir) == door_before
    assert open(LOGROTATE).read().endswith("# the sysop's line\n")
    exported = run(str(door_dir / "melodarc"), "songs", "export", cwd=door_dir).stdout
    assert [l for l in exported.splitlines() if l and not l.startswith("#")] == \
        OWN_SONGS.splitlines()

    run("apt-get", "remove", "-y", "melodarc")
    assert installed_version() is None
    assert not os.path.exists("/usr/bin/melodarc") and not os.path.exists(SHARE)
    assert os.path.exists(LOGROTATE)  # a conffile stays until the purge
    assert snapshot(door_dir) == door_before

    run("apt-get", "purge", "-y", "melodarc")
    assert run("dpkg-query", "-W", "melodarc", check=False).returncode != 0
    assert not os.path.exists(LOGROTATE)
    assert snapshot(door_dir) == door_before


def test_a_clean_debian_installs_it_with_apt_alone_and_plays_a_call(debs, tmp_path):
    """A minimal Debian 12 in a chroot (debootstrap's minbase, which has neither ALSA nor
    the console fonts): apt-get install of the package brings whatever it needs from
    Debian, and a door made by melodarc setup plays a local call, nothing else typed."""
    root = tmp_path / "debian"
    try:
        run("debootstrap", "--variant=minbase", "bookworm", str(root), MIRROR)
        shutil.copy(debs[0], root / "tmp")
        name = os.path.basename(debs[0])
        run("chroot", str(root), "sh", "-c", "apt-get update && cd /tmp && "
            f"DEBIAN_FRONTEND=noninteractive apt-get install -y ./{name}")
        door = "/srv/bbs/doors/melodarc"
        run("chroot", str(root), "melodarc", "setup", door, "--bbs", "enigma", "--nodes", "1-1")
        argv = ["chroot", str(root), "sh", "-c", f"cd {door} && exec ./melodarc LOCAL '*100'"]
        assert local_call(root / door.lstrip("/"), argv, f"{door}/tune.wav") == b"-10\r\n"
    finally:
        shutil.rmtree(root, ignore_errors=True)
