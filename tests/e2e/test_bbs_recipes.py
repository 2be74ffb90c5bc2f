"""Each recipe of the README's "Setting up on your BBS", taken from the README itself
and done the way it says, under a temporary root: the recipe's `melodarc setup` run with
the installed program (the DOS-era one's set-up commands), its nodes' checks passing; what
it wrote is what the README shows; the BBS-side configuration it wrote parsed in the BBS's
own format (HJSON, TOML, INI, menu lines, or the fields to enter in a package configured
through its own editor) and checked for what the BBS needs; the drop file as that package
writes it; and the door started the way the parsed configuration says (command,
arguments, working directory), with the caller on the kind of connection that package
hands over. The caller plays to the first wager
and leaves with 0 (or loses a wager, for the one package that reads the result back)."""

import configparser
import grp
import json
import os
import pwd
import re
import shlex
import signal
import subprocess
import tomllib
from pathlib import Path

import pytest

from harness import REPO
from support import (CALL_RECORDS, DO, IAC, NOW, SB, SE, SIGNALS, WAGER_PROMPT, WILL, drop_file_stamp,
                     ends_at_once, fenced_blocks, filler, i16, pcboard_sys_record, put,
                     readme_section, to_wager_prompt, users_file_record)

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
NEGOTIATION = bytes([IAC, WILL, 31, IAC, SB, 31, 0, 80, 0, 25, IAC, SE, IAC, DO, 1])
RELOADS = "Please wait while My BBS reloads."
# The roots the recipes name, laid under the test's temporary directory.
ROOTS = ("/sbbs", "/mystic", "/enigma-bbs", "/wwiv", "/home/bbs", "/home/magicka",
         "/opt/melodarc")
# A file whose name a shell would put in place of an unquoted *100.
GLOB_BAIT = "songs-backup.100"


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        return f.read()


def place(path, data):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)
    return data


def lines_of(data):
    return data.decode("cp437").replace("\r\n", "\n").split("\n")[:-1]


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


def play_and_quit(d, balance="100"):
    to_wager_prompt(d, timeout=15)
    assert f"You currently Have  {balance}." in d.caller.text()
    d.type(b"0\r")
    d.caller.wait_for(RELOADS)
    assert d.wait() == 0


class Recipe:
    """One README recipe laid out under tmp: its text, its paths mapped under tmp, and
    the install the set-up commands copy from."""

    def __init__(self, title, tmp, installed):
        self.text = readme_section(title)
        self.blocks = fenced_blocks(self.text)
        self.tmp = tmp
        self.prefix = installed[0]

    def rooted(self, text):
        """text with the recipe's absolute paths under tmp and /usr/local the prefix."""
        text = re.sub(r"(?<![\w./-])/usr/local(?=/)", str(self.prefix), text)
        roots = "|".join(re.escape(r) for r in ROOTS)
        return re.sub(rf"(?<![\w./-])({roots})(?=[/\s\"'`]|$)",
                      lambda m: str(self.tmp) + m.group(1), text)

    def path(self, readme_path):
        return self.tmp / readme_path.lstrip("/")

    def block(self, language, needle=""):
        found = [body for lang, body in self.blocks if lang == language and needle in body]
        assert len(found) == 1, f"{language} block with {needle!r}: {len(found)} found"
        return found[0]

    def set_up(self):
        """Runs the recipe's `melodarc setup` with the installed program, this user for
        the BBS's user: the directories it makes are all the door gets. Every node's check
        passes, and the files it wrote are those the README shows."""
        if "melodarc setup" not in self.text:
            return self.run_set_up_commands()
        words = shlex.split(self.block("sh", "melodarc setup"))
        assert words[:2] == ["melodarc", "setup"]
        at = words.index("--user")
        assert words[at + 1] == "bbs"
        words[at + 1] = pwd.getpwuid(os.getuid()).pw_name
        self.door_dir = Path(self.rooted(words[2]))
        words[2] = str(self.door_dir)
        program = self.prefix / "bin" / "melodarc"
        done = subprocess.run([str(program)] + words[1:], capture_output=True, text=True,
                              stdin=subprocess.DEVNULL, timeout=60)
        assert done.returncode == 0, done.stdout + done.stderr
        first, last = words[words.index("--nodes") + 1].split("-")
        assert re.findall(r"^Node (\d+): melodarc check", done.stdout, re.M) == [
            str(n) for n in range(int(first), int(last) + 1)], done.stdout
        assert "FAIL" not in done.stdout, done.stdout
        assert done.stdout.endswith("\nDone: no node's check failed.\n"), done.stdout
        assert os.readlink(self.door_dir / "melodarc") == str(program)
        share = self.prefix / "share" / "melodarc"
        for name in ("music.dat", "ansi.mus", "ascii.mus"):
            assert (self.door_dir / name).read_bytes() == (share / name).read_bytes()
        shown = [body for _, body in self.blocks]
        assert self.written("node1.cfg") == "".join(l + "\n" for l in self.configuration())
        for bbs_side in self.door_dir.glob("bbs-*"):
            assert self.written(bbs_side.name) in shown, bbs_side.name
        return done.stdout

    def written(self, name):
        """A file setup wrote in the door's directory, its paths back as the README's."""
        return (self.door_dir / name).read_text().replace(str(self.tmp), "")

    def run_set_up_commands(self):
        """The recipe's shell commands of the set-up, with this user for the BBS's user."""
        script = self.block("sh", "install -d")
        user = pwd.getpwuid(os.getuid()).pw_name
        group = grp.getgrgid(os.getgid()).gr_name
        assert "-o bbs -g bbs" in script
        script = self.rooted(script).replace("-o bbs -g bbs", f"-o {user} -g {group}")
        done = subprocess.run(["/bin/sh", "-eu", "-c", script], capture_output=True, text=True)
        assert done.returncode == 0, done.stderr

    def configuration(self):
        """The node's configuration file as the recipe gives it: five lines."""
        found = [body for lang, body in self.blocks
                 if not lang and len(body.splitlines()) == 5 and not body.startswith("HOTKEY")]
        assert len(found) == 1
        return found[0].splitlines()

    def write_configuration(self, path):
        """The configuration file as the recipe gives it, for a recipe without setup."""
        path.write_text("".join(line + "\n" for line in self.configuration()))
        return path

    def checked(self):
        """The recipe's closing `melodarc check`: its directory and the words after
        check, which must be those the BBS passes."""
        words = shlex.split(self.block("sh", "melodarc check"))
        assert words[0] == "cd" and words[2] == "&&"
        at = words.index("check")
        assert words[at - 1] == "./melodarc" and words[3:6] == ["sudo", "-u", "bbs"]
        self.check_passes()
        return words[1], words[at + 1:]

    def check_passes(self):
        """Runs the recipe's check line as given (this user for the BBS's user) against
        the set-up as it stands: every item ok or a warning, exit 0."""
        line = self.rooted(self.block("sh", "melodarc check")).replace("sudo -u bbs ", "")
        done = subprocess.run(["/bin/sh", "-eu", "-c", line], capture_output=True, text=True,
                              stdin=subprocess.DEVNULL, timeout=30)
        assert done.returncode == 0, done.stdout + done.stderr
        assert "FAIL" not in done.stdout, done.stdout
        return done.stdout


def script_words(script, node):
    """The words the door gets from the start script's exec line for this node."""
    line = next(l for l in script.splitlines() if l.startswith("exec "))
    return shlex.split(line.replace("$1", str(node)))[2:]


def editor_fields(text):
    """The fields of a file of fields to enter in a configuration program: a label, two
    blanks or more, the value; lines starting with ; are remarks."""
    return dict(re.split(r"\s{2,}", line, maxsplit=1) for line in text.splitlines()
                if line and not line.startswith(";"))


def field(text, label):
    """The backquoted value after a label of a recipe's prose ("Data `...`")."""
    match = re.search(rf"{re.escape(label)}\s+`([^`]+)`", text)
    assert match, label
    return match.group(1)


def start_script_matches_the_install(recipe):
    """The run.sh the README shows is the one that ships (and that set_up copied)."""
    with open(os.path.join(REPO, "data", "run.sh")) as f:
        shipped = f.read()
    assert readme_section("Mystic BBS").count(shipped) == 1
    return shipped


def test_synchronet_standard_io_two_nodes_and_the_credit_change(door, tmp_path, installed):
    # Start-up Directory and Command Line as the table says; without Use Shell,
    # Synchronet splits the command line itself. DOOR32.SYS in each node directory,
    # which is also where Synchronet reads MODUSER.DAT.
    r = Recipe("Synchronet", tmp_path, installed)
    r.set_up()
    fields = editor_fields(r.written("bbs-synchronet.txt"))
    assert fields["Native Executable"] == "Yes"
    assert fields["I/O Method"].startswith("Standard")
    assert fields["Use Shell or New Context"] == "No"
    assert fields["Modify User Data"] == "Yes"
    assert fields["BBS Drop File Type"] == "DOOR32.SYS"
    assert fields["Place Drop File In"] == "Node Directory"
    start_dir = r.rooted(fields["Start-up Directory"])
    command = fields["Command Line"]
    config = r.configuration()
    assert config[0] == "/sbbs/node1/DOOR32.SYS" and config[4] == "/sbbs/node1"
    calls = {}
    for node, credits in ((1, "250"), (2, "40")):
        node_dir = r.path(f"/sbbs/node{node}")
        drop = place(node_dir / "DOOR32.SYS", fixture(f"synchronet/node{node}/DOOR32.SYS"))
        argv = command.replace("%#", str(node)).replace("%$", credits).split()
        calls[node] = (node_dir, drop, door([], cwd=start_dir, argv=argv, caller="stdio",
                                            caller_cooked=True, console=False, faketime=NOW))
    directory, words = r.checked()
    assert directory == "/sbbs/xtrn/melodarc"
    assert words == command.replace("%#", "1").replace("%$", "100").split()[1:]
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
    assert not r.path("/sbbs/xtrn/melodarc/KARVEL.ERR").exists()


def test_synchronet_socket_variant(door, tmp_path, installed):
    # I/O Method Socket, Use Shell: the command line goes to /bin/sh; standard input
    # and output are /dev/null, the proxy socket %h carries no telnet.
    r = Recipe("Synchronet", tmp_path, installed)
    command = field(r.text, "Command Line")
    assert command.startswith("KARVEL_LINK=fd:%h ")
    r.set_up()
    start_dir = r.rooted(editor_fields(r.written("bbs-synchronet.txt"))["Start-up Directory"])
    (r.path("/sbbs/xtrn/melodarc") / GLOB_BAIT).write_bytes(b"")
    node_dir = r.path("/sbbs/node1")
    written = {}
    argv = ["/bin/true"]            # replaced once the socket's number is known

    def hand_over(d):
        lines = lines_of(fixture("synchronet/node1/DOOR32.SYS"))
        lines[0], lines[1] = "2", str(d.socket_fd)
        written["drop"] = place(node_dir / "DOOR32.SYS", ("\n".join(lines) + "\n").encode())
        argv[:] = ["/bin/sh", "-c", command.replace("%h", str(d.socket_fd))
                   .replace("%#", "1").replace("%$", "250")]

    d = door([], cwd=start_dir, argv=argv, caller="socket", link_env=False, console=False,
             faketime=NOW, before_start=hand_over)
    play_and_quit(d, balance="250")
    assert (node_dir / "MODUSER.DAT").read_bytes() == b" 0\r\n"
    assert (node_dir / "DOOR32.SYS").read_bytes() == written["drop"]


def test_mystic(door, tmp_path, installed):
    # Menu command D3 with its Data line, which Mystic runs through /bin/sh with %N the
    # node; the caller on a cooked pty and a socket number on door32.sys line 2.
    r = Recipe("Mystic BBS", tmp_path, installed)
    r.set_up()
    fields = editor_fields(r.written("bbs-mystic.txt"))
    assert fields["Command"] == "D3"
    data = fields["Data"]
    script = start_script_matches_the_install(r)
    config = r.configuration()
    assert config[0] == "/mystic/temp1/door32.sys"
    door_dir = r.path("/mystic/doors/melodarc")
    assert (door_dir / "run.sh").read_text() == script
    (door_dir / GLOB_BAIT).write_bytes(b"")
    drop = place(r.path("/mystic/temp1/door32.sys"), fixture("mystic/door32.sys"))
    directory, words = r.checked()
    assert directory == "/mystic/doors/melodarc" and words == script_words(script, 1)
    d = door([], cwd=r.path("/mystic"), argv=["/bin/sh", "-c", r.rooted(data.replace("%N", "1"))],
             caller="stdio", caller_cooked=True, console=False, faketime=NOW)
    play_and_quit(d)
    assert (door_dir / "node1" / "MODUSER.DAT").read_bytes() == b" 0\r\n"
    assert r.path("/mystic/temp1/door32.sys").read_bytes() == drop


def enigma_menus(r):
    """The README's HJSON block as ENiGMA reads it (hjson-cli converts it to JSON and
    fails on what ENiGMA could not load)."""
    source = r.tmp / "doors.hjson"
    source.write_text(r.written("bbs-enigma.hjson"))
    converted = subprocess.run(["hjson-cli", "-j", str(source)], capture_output=True, text=True)
    assert converted.returncode == 0, converted.stderr
    return json.loads(converted.stdout)["menus"]


def test_enigma(door, tmp_path, installed):
    # The doors menu's submit entry leads to the abracadabra menu; its cmd, args (with
    # {node}) and cwd start the door on node-pty (io: stdio). DOOR.SYS names COM1:,
    # which /FD must leave alone.
    r = Recipe("ENiGMA", tmp_path, installed)
    r.set_up()
    menus = enigma_menus(r)
    links = [entry for entry in menus["doorsMainMenu"]["submit"]
             if entry.get("action") == "@menu:doorMelodarc"]
    assert len(links) == 1 and links[0]["value"]["command"] == "MELODARC"
    menu = menus["doorMelodarc"]
    assert menu["module"] == "abracadabra"
    config = menu["config"]
    assert config["name"] and config["io"] == "stdio" and config["dropFileType"] == "DOOR"
    assert config["encoding"] == "cp437"
    assert r.configuration()[0] == "/enigma-bbs/drop/node1/DOOR.SYS"
    door_dir = r.path("/enigma-bbs/doors/melodarc")
    # Between calls ENiGMA has deleted the drop file: the check says so and still passes.
    between_calls = r.check_passes()
    assert re.search(r"^WARN  drop file +.*DOOR.SYS\b.* is not there now", between_calls, re.M)
    drop = place(r.path("/enigma-bbs/drop/node1/DOOR.SYS"), fixture("enigma/DOOR.SYS"))
    args = [arg.replace("{node}", "1") for arg in config["args"]]
    directory, words = r.checked()
    assert directory == config["cwd"] and words == args
    d = door([], cwd=r.rooted(config["cwd"]), argv=[r.rooted(config["cmd"])] + args,
             caller="stdio", caller_cooked=True, console=False, faketime=NOW,
             env={"KARVEL_COM1": "/nonexistent/ttyS0"})
    play_and_quit(d)
    assert r.path("/enigma-bbs/drop/node1/DOOR.SYS").read_bytes() == door_sys_written(
        lines_of(drop), 256)
    assert (door_dir / "node1" / "MODUSER.DAT").read_bytes() == b" 0\r\n"


def test_enigma_one_line_block_is_what_hjson_refuses():
    # The fault the recipe once had: a block on one line is no HJSON ENiGMA can load,
    # which is why the recipe's own block goes through hjson-cli above.
    one_line = "doorMelodarc: { desc: Melodarc, module: abracadabra, config: {\n" \
               "  name: Melodarc, io: stdio } }\n"
    converted = subprocess.run(["hjson-cli", "-j"], input=one_line, capture_output=True,
                               text=True)
    assert converted.returncode != 0


def test_wwiv_stdio(door, tmp_path, installed):
    # Chain Filename through bash from the BBS root (Launch From), Exec Mode STDIO;
    # door.sys in the instance temp directory.
    r = Recipe("WWIV", tmp_path, installed)
    r.set_up()
    fields = editor_fields(r.written("bbs-wwiv.txt"))
    filename = fields["B) Filename"]
    assert fields["F) Exec Mode"] == "STDIO"
    assert fields["I) Launch From"] == "BBS Root Directory"
    assert r.configuration()[0] == "/wwiv/e/1/temp/door.sys"
    door_dir = r.path("/wwiv/doors/melodarc")
    (door_dir / GLOB_BAIT).write_bytes(b"")
    drop = place(r.path("/wwiv/e/1/temp/door.sys"), fixture("wwiv/door.sys"))
    command = filename.replace("%N", "1")
    directory, words = r.checked()
    assert ["cd", directory] == shlex.split(command)[:2]
    assert words == shlex.split(command.split("exec ./melodarc ")[1])
    d = door([], cwd=r.path("/wwiv"), argv=["/bin/bash", "-c", r.rooted(command)],
             caller="stdio", caller_cooked=True, console=False, faketime=NOW,
             env={"KARVEL_COM1": "/nonexistent/ttyS0"})
    play_and_quit(d)
    temp = r.path("/wwiv/e/1/temp")
    assert sorted(p.name for p in temp.iterdir()) == ["door.sys"]
    assert (temp / "door.sys").read_bytes() == door_sys_written(lines_of(drop), 60)


def magicka_door(r):
    """The door section of doors.ini and the doors menu's item that runs it."""
    ini = configparser.ConfigParser()
    ini.read_string(r.written("bbs-magicka.ini"))
    items, item = [], None
    for line in r.written("bbs-magicka.mnu").splitlines():
        word, _, value = line.partition(" ")
        if word == "HOTKEY":
            item = {"HOTKEY": value}
            items.append(item)
        else:
            item[word] = value
    runs = [i for i in items if i.get("COMMAND") == "RUNDOOR"]
    assert len(runs) == 1 and len(runs[0]["HOTKEY"]) == 1
    sections = {name.lower(): ini[name] for name in ini.sections()}
    return sections[runs[0]["DATA"].lower()]


@pytest.mark.parametrize("package", ["wwiv-normal", "magicka-socket"])
def test_raw_telnet_socket(door, tmp_path, installed, package):
    # WWIV Exec Mode Normal and Magicka stdio = false: the BBS's own telnet socket,
    # named by KARVEL_LINK=telnet:N; the caller's client negotiates on it.
    title = "WWIV" if package == "wwiv-normal" else "Magicka"
    r = Recipe(title, tmp_path, installed)
    root = "/wwiv" if package == "wwiv-normal" else "/home/magicka"
    door_dir = r.path(root + "/doors/melodarc")
    drop_path = r.path(r.configuration()[0])
    r.set_up()
    (door_dir / GLOB_BAIT).write_bytes(b"")
    drop = place(drop_path, fixture("magicka/door.sys"))
    argv = ["/bin/true"]            # replaced once the socket's number is known

    def hand_over(d):
        if package == "wwiv-normal":
            command = re.search(r"`(cd [^`]*KARVEL_LINK=telnet:%H[^`]*)`", r.text).group(1)
            argv[:] = ["/bin/bash", "-c", r.rooted(command.replace("%N", "1")
                                                  .replace("%H", str(d.socket_fd)))]
        else:
            section = magicka_door(r)
            assert section["stdio"] == "true"   # the recipe's; this variant sets it false
            export = field(r.text, "in `run.sh`,")
            assert export == "export KARVEL_LINK=telnet:$2"
            script = door_dir / "run.sh"
            script.write_text(script.read_text().replace("exec ", export + "\nexec ", 1))
            argv[:] = [r.rooted(section["command"]), "1", str(d.socket_fd)]

    d = door([], cwd=r.path(root), argv=argv, caller="socket", link_env=False,
             console=False, faketime=NOW, before_start=hand_over)
    d.type(NEGOTIATION)
    d.caller.wait_for("Press (ENTER) to Continue", timeout=15)
    d.type(NEGOTIATION + b"\r")
    d.caller.wait_for("INSTRUCTIONS")
    d.type(b"\r" + NEGOTIATION)
    d.caller.wait_for(WAGER_PROMPT)
    d.type(b"0\r")
    d.caller.wait_for(RELOADS)
    assert d.wait() == 0
    assert drop_path.read_bytes() == door_sys_written(lines_of(drop), 60)


def test_talisman(door, tmp_path, installed):
    # A RUNDOOR item of menus/doors.toml: its data is the script, given the node number
    # as $1; door32.sys says comm type 2 with socket 8, which the door does not get on
    # Linux: it plays on its standard streams.
    r = Recipe("Talisman", tmp_path, installed)
    r.set_up()
    items = [i for i in tomllib.loads(r.written("bbs-talisman.toml"))["menuitem"]
             if i["command"] == "RUNDOOR"]
    assert len(items) == 1 and items[0]["hotkey"]
    script = start_script_matches_the_install(r)
    assert r.configuration()[0] == "/home/bbs/temp/1/door32.sys"
    door_dir = r.path("/home/bbs/doors/melodarc")
    (door_dir / GLOB_BAIT).write_bytes(b"")
    drop = place(r.path("/home/bbs/temp/1/door32.sys"), fixture("talisman/door32.sys"))
    directory, words = r.checked()
    assert r.path(directory) == door_dir and words == script_words(script, 1)
    d = door([], cwd=r.path("/home/bbs"), argv=[r.rooted(items[0]["data"]), "1"],
             caller="stdio", caller_cooked=True, console=False, faketime=NOW)
    play_and_quit(d)
    assert r.path("/home/bbs/temp/1/door32.sys").read_bytes() == drop
    assert (door_dir / "node1" / "MODUSER.DAT").read_bytes() == b" 0\r\n"


def test_envy_hang_up_writes_door_sys_back(door, tmp_path, installed):
    # A [[door]] of doors.toml: its script gets the node number as $1; a raw pty; at
    # hang-up Envy closes it: the door ends at once and still writes door.sys back.
    r = Recipe("Envy", tmp_path, installed)
    r.set_up()
    doors = tomllib.loads(r.written("bbs-envy.toml"))["door"]
    assert len(doors) == 1 and doors[0]["key"] and doors[0]["name"]
    script = start_script_matches_the_install(r)
    assert r.configuration()[0] == "/home/bbs/temp/1/door.sys"
    door_dir = r.path("/home/bbs/doors/melodarc")
    (door_dir / GLOB_BAIT).write_bytes(b"")
    drop = place(r.path("/home/bbs/temp/1/door.sys"), fixture("envy/door.sys"))
    directory, words = r.checked()
    assert r.path(directory) == door_dir and words == script_words(script, 1)
    d = door([], cwd=r.path("/home/bbs"), argv=[r.rooted(doors[0]["script"]), "1"],
             caller="stdio", console=False, faketime=NOW,
             env={"KARVEL_COM1": "/nonexistent/ttyS0"})
    to_wager_prompt(d, timeout=15)
    assert "You currently Have  100." in d.caller.text()
    d.hang_up()
    assert d.wait(timeout=5) == 0
    assert r.path("/home/bbs/temp/1/door.sys").read_bytes() == door_sys_written(
        lines_of(drop), 60)


def test_magicka_stdio(door, tmp_path, installed):
    # doors.ini's command, stdio = true, run by the doors menu's RUNDOOR item: $1 node,
    # $2 socket; a pty not set raw.
    r = Recipe("Magicka", tmp_path, installed)
    r.set_up()
    section = magicka_door(r)
    assert section["stdio"] == "true" and section["codepage"] == "CP437"
    script = start_script_matches_the_install(r)
    assert r.configuration()[0] == "/home/magicka/node1/door.sys"
    door_dir = r.path("/home/magicka/doors/melodarc")
    (door_dir / GLOB_BAIT).write_bytes(b"")
    drop = place(r.path("/home/magicka/node1/door.sys"), fixture("magicka/door.sys"))
    directory, words = r.checked()
    assert r.path(directory) == door_dir and words == script_words(script, 1)
    d = door([], cwd=r.path("/home/magicka"), argv=[r.rooted(section["command"]), "1", "9"],
             caller="stdio", caller_cooked=True, console=False, faketime=NOW,
             env={"KARVEL_COM1": "/nonexistent/ttyS0"})
    play_and_quit(d)
    assert r.path("/home/magicka/node1/door.sys").read_bytes() == door_sys_written(
        lines_of(drop), 60)


def test_dos_era_pcboard_on_a_serial_line(door, tmp_path, installed):
    # The loop around DOSEMU runs the recipe's line (no /FD); the modem line is COM1
    # (here a pty). DOS wrote the files on the redirected drive in lower case.
    r = Recipe("A DOS-era BBS", tmp_path, installed)
    home = r.path("/home/bbs")
    drive_c = home / ".dosemu" / "drive_c"
    door_dir = r.path("/opt/melodarc")
    r.set_up()
    (door_dir / GLOB_BAIT).write_bytes(b"")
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
    r.write_configuration(door_dir / "pcb.cfg")
    loop = r.block("sh", "KARVEL_CONSOLE=stdio")
    directory, words = r.checked()
    assert shlex.split(loop)[:2] == ["cd", directory]
    assert words == shlex.split(loop.split("./melodarc ")[1])
    d = door([], cwd=tmp_path, faketime=NOW, env={"HOME": str(home)},
             argv=["/bin/sh", "-c", r.rooted(loop)])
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
        ["melodarc", "music.dat", "ansi.mus", "ascii.mus", "pcb.cfg", GLOB_BAIT,
         drop_file_stamp()] + CALL_RECORDS)


@pytest.mark.parametrize("package", ["Synchronet", "ENiGMA"])
def test_hang_up_signalled_by_the_bbs(door, tmp_path, installed, package):
    # Synchronet (Standard I/O) and ENiGMA signal a lost caller with SIGHUP to the
    # process they started: the door ends at once (Synchronet would send SIGTERM after
    # 5 s) and writes back what its drop file takes.
    r = Recipe(package, tmp_path, installed)
    r.set_up()
    drop_path = r.path(r.configuration()[0])
    if package == "Synchronet":
        drop = place(drop_path, fixture("synchronet/node1/DOOR32.SYS"))
        want = drop
        door_dir = r.path("/sbbs/xtrn/melodarc")
        moduser = r.path("/sbbs/node1/MODUSER.DAT")
    else:
        drop = place(drop_path, fixture("enigma/DOOR.SYS"))
        want = door_sys_written(lines_of(drop), 256)
        door_dir = r.path("/enigma-bbs/doors/melodarc")
        moduser = door_dir / "node1" / "MODUSER.DAT"
    d = door([], cwd=door_dir, argv=["./melodarc", "node1.cfg", "/FD", "*100"],
             caller="stdio", caller_cooked=True, console=False, faketime=NOW)
    to_wager_prompt(d, timeout=15)
    ends_at_once(d, lambda: os.kill(d.proc.pid, signal.SIGHUP), watching=SIGNALS)
    assert drop_path.read_bytes() == want
    assert moduser.read_bytes() == b" 0\r\n"
