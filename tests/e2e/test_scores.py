"""The end of every call on disk: the line in melodarc.log, the game in melodarc.scores
and MODUSER.DAT, for each way a call ends (the caller's quit, the sysop's F8, the
keyboard time-out and the caller's time under faketime, a hang-up); several nodes
finishing at once; a damaged score file; and `melodarc scores`: the hall of fame as ANSI
and ASCII bulletins against golden screens, and the reset to a new period."""

import os
import re
import stat
import subprocess
import threading

import pyte
import pytest

from golden_screen import assert_screen
from harness import BINARY, FAKETIME_LIB, KEYS
from support import (ANSWER, NOW, RELOADS, WAGER_PROMPT, YELLOW, ends_at_once, game_files,
                     jump_to, node_dir, start, to_wager_prompt, wait_ended, write_config,
                     write_door_sys)

WHEN = "2026-12-22 10:05:0[0-9]"   # a call started at NOW ends within seconds


def log_lines(tmp):
    return (tmp / "melodarc.log").read_bytes().decode("cp437").split("\r\n")[:-1]


def score_lines(tmp):
    """The records of melodarc.scores, without its comment lines."""
    text = (tmp / "melodarc.scores").read_bytes().decode("cp437")
    return [l for l in text.split("\r\n")[:-1] if not l.startswith("#")]


def moduser(tmp):
    return (tmp / "MODUSER.DAT").read_bytes()


def win_one_song(d, wager="10"):
    """From the title screen to the question after a song won."""
    to_wager_prompt(d)
    d.type(wager + "\r")
    d.caller.wait_for("ANSWER :")
    d.type(ANSWER + "\r")
    d.caller.wait_for("Want to try another one")


def assert_recorded(tmp, how, played, named, credits, when=WHEN):
    assert len(log_lines(tmp)) == 1
    credits = re.escape(credits)
    # The tests' terminal answers no ESC [ c: "none", and CP437.
    assert re.fullmatch(f"{when} node 1 {how} played {played} named {named} credits {credits} "
                        "terminal none cp437 caller Jane Caller", log_lines(tmp)[0]), log_lines(tmp)
    assert len(score_lines(tmp)) == 1
    # None by sight: the tests' terminal plays the tunes.
    assert re.fullmatch(f"2026-12  {when} +1 +1 +{played} +{named} +0 +{credits}  Jane Caller",
                        score_lines(tmp)[0]), score_lines(tmp)


# --- each way a call ends


def test_quit_after_a_win(door, tmp_path):
    tmp = node_dir(tmp_path, YELLOW)
    d = start(door, tmp)
    win_one_song(d)
    d.type("n")
    d.caller.wait_for(RELOADS)
    wait_ended(d)
    assert_recorded(tmp, "quit", 1, 1, "+10")
    assert moduser(tmp) == b" 10\r\n"
    # The first winnings of the month are its best.
    assert "You beat this month's best: 10 credits won this month!" in d.caller.text()
    header = (tmp / "melodarc.scores").read_bytes().split(b"\r\n")[0]
    assert re.fullmatch(rb"# Melodarc scores since 2026-12-22 10:05:0\d", header)


def test_sysop_f8_after_a_win_keeps_the_song(door, tmp_path):
    tmp = node_dir(tmp_path, YELLOW)
    d = start(door, tmp)
    win_one_song(d)
    d.key(KEYS["f8"])
    d.caller.wait_for(RELOADS)
    wait_ended(d)
    assert moduser(tmp) == b" 10\r\n"
    assert_recorded(tmp, "sysop", 1, 1, "+10")


def test_hang_up_after_a_win_keeps_the_song_and_ends_at_once(door, tmp_path):
    tmp = node_dir(tmp_path, YELLOW)
    d = start(door, tmp)
    win_one_song(d)
    ends_at_once(d, d.hang_up, watching="caller")
    assert moduser(tmp) == b" 10\r\n"
    assert_recorded(tmp, "hang-up", 1, 1, "+10")


def test_hang_up_in_the_middle_of_a_song_keeps_the_songs_before_it(door, tmp_path):
    tmp = node_dir(tmp_path, YELLOW)
    d = start(door, tmp)
    win_one_song(d)
    d.type("y")
    d.caller.wait_for(WAGER_PROMPT)
    d.type("20\r")
    d.caller.wait_for("ANSWER :")
    d.hang_up()
    wait_ended(d, timeout=5)
    assert moduser(tmp) == b" 10\r\n"
    assert_recorded(tmp, "hang-up", 1, 1, "+10")


@pytest.mark.parametrize("minutes, jump, how, text", [
    # 15000 idle seconds after the prompt of 10:05 in one step.
    ("999", "2026-12-22 14:15:10", "timeout", "Keyboard timeout after 250.0 minutes"),
    # 4 of 5 minutes used at the status bar's refresh at 10:09:30: 1 left.
    ("5", "2026-12-22 10:09:30", "time-up", "Sorry, but your time has expired!"),
], ids=["keyboard", "time-used-up"])
def test_time_out_after_a_loss(door, tmp_path, minutes, jump, how, text):
    tmp = node_dir(tmp_path, YELLOW, lines={19: minutes})
    d = start(door, tmp)
    to_wager_prompt(d)
    d.type("10\r")
    d.caller.wait_for("ANSWER :")
    d.type("wrong\r")
    d.caller.wait_for("Want to Try Again")
    d.type("n")
    d.caller.wait_for("Want to try another one")
    # The one-key prompt takes the NUL of the jump as a key and asks again: the new
    # prompt's first pass acts on the minute the refresh left.
    jump_to(d, jump)
    d.caller.wait_for(text)
    d.caller.wait_for(RELOADS)
    wait_ended(d)
    assert moduser(tmp) == b"-10\r\n"
    assert_recorded(tmp, how, 1, 0, "-10", when=jump[:-2] + "[0-9][0-9]")


@pytest.mark.parametrize("best, shown", [("+5", True), ("+100", False)])
def test_the_months_best_at_the_finish(door, tmp_path, best, shown):
    tmp = node_dir(tmp_path, YELLOW)
    (tmp / "melodarc.scores").write_bytes(
        f"2026-12 2026-12-01 09:00:00 2 1 3 3 {best} Ann\r\n"
        "2026-11 2026-11-30 09:00:00 2 4 9 9 +900 Ann\r\n".encode())
    d = start(door, tmp)
    win_one_song(d)
    d.type("n")
    d.caller.wait_for(RELOADS)
    wait_ended(d)
    assert ("You beat this month's best" in d.caller.text()) == shown
    assert score_lines(tmp)[2].endswith("      1      1      1      0            +10  Jane Caller")


# --- several nodes, one score file


def test_nodes_finishing_at_once_lose_no_game(door, tmp_path):
    game_files(tmp_path, YELLOW)
    doors = []
    for node in range(1, 5):
        (tmp_path / f"node{node}").mkdir()
        write_door_sys(tmp_path / f"node{node}" / "DOOR.SYS",
                       {4: str(node), 10: f"Caller {node}"})
        write_config(tmp_path / f"node{node}.cfg", str(tmp_path / f"node{node}" / "DOOR.SYS"),
                     moduser_dir=str(tmp_path / f"node{node}"))
        doors.append(start(door, tmp_path, args=(f"node{node}.cfg", "*100")))
    for d in doors:
        win_one_song(d)
    threads = [threading.Thread(target=d.type, args=("n",)) for d in doors]
    for t in threads:
        t.start()
    for d in doors:
        wait_ended(d)
    records = sorted(score_lines(tmp_path), key=lambda l: l[-1])
    assert len(records) == 4
    for node, line in zip(range(1, 5), records):
        assert re.fullmatch(f"2026-12  {WHEN} +{node} +1 +1 +1 +0 +\\+10  Caller {node}", line), records
    assert sorted(l.split(" node ")[1] for l in log_lines(tmp_path)) == [
        f"{n} quit played 1 named 1 credits +10 terminal none cp437 caller Caller {n}"
        for n in range(1, 5)]
    assert not [p for p in os.listdir(tmp_path) if p.startswith(".melodarc-")]


# --- a damaged score file


def test_a_damaged_score_file_is_kept_aside(door, tmp_path):
    tmp = node_dir(tmp_path, YELLOW)
    damaged = (b"2026-12 2026-12-01 09:00:00 2 1 3 3 +5 Ann\r\n"
               b"2026-12 2026-12-01 09:30:00 2 1 three 3 +5 Bob\r\n")
    (tmp / "melodarc.scores").write_bytes(damaged)
    d = start(door, tmp)
    win_one_song(d)
    d.type("n")
    wait_ended(d)
    aside = [p for p in os.listdir(tmp) if p.startswith("melodarc.scores.damaged-")]
    assert len(aside) == 1 and re.fullmatch(r"melodarc\.scores\.damaged-20261222-10050\d", aside[0])
    assert (tmp / aside[0]).read_bytes() == damaged
    assert_recorded(tmp, "quit", 1, 1, "+10")
    report = (f"melodarc.scores line 2 (the games, songs played and songs named are not counts "
              f"(a game at least, no more songs named than played)): kept as {aside[0]}, a new "
              "score file begun")
    assert (tmp / "stderr.log").read_text() == f"melodarc: {report}\n"
    assert re.fullmatch(r"Karvelin: ERROR #  54  in Line 2040  ON 12-22-2026 AT 10:05:0\d\r\n",
                        (tmp / "KARVEL.ERR").read_bytes().decode())


# --- melodarc scores


SCORES = """# Melodarc scores since 2026-11-20 08:00:00
# month  last game           node  games played  named        credits  caller
2026-11  2026-11-21 20:00:00     1      3     12     12           +480  Old November
2026-11  2026-11-28 20:00:00     1      1      2      1            -10  Bob Bebop
2026-12  2026-12-03 22:30:00     1      2      8      4            +10  jane caller
2026-12  2026-12-02 21:15:00     2      1      4      4            +75  Bob Bebop
2026-12  2026-12-04 18:45:00     3      1      6      2          +12.5  A Caller With A Name Far Too Long To Show
2026-12  2026-12-05 17:00:00     2      2      2      0            -40  Zed
2026-12  2026-12-06 23:59:59     4      1      8      4            +10  Yves
2026-12  2026-12-07 10:00:00     1      1      0      0             +0  Quiet Quentin
"""


def run_scores(cwd, *args, when="2026-12-22 10:05:00"):
    env = {k: v for k, v in os.environ.items() if not k.startswith(("KARVEL_", "FAKETIME"))}
    env.update(LD_PRELOAD=FAKETIME_LIB, FAKETIME="@" + when, FAKETIME_DONT_RESET="1")
    return subprocess.run([BINARY, "scores", *args], cwd=cwd, env=env, capture_output=True,
                          timeout=10)


class Bulletin:
    """A bulletin as a caller's 80 x 25 terminal shows it, for golden_screen."""

    def __init__(self, data):
        self.lock = threading.Condition()
        self.screen = pyte.Screen(80, 25)
        pyte.Stream(self.screen).feed(data.decode("cp437"))

    def mark(self):
        return 0


ABOUT = """`melodarc scores {args}` on a score file of two months, eleven games of seven
callers, as a caller's terminal shows it. Pinned: the file is the test's own, faketime gives
2026-12-22 10:05 for the period and the update line. Nothing masked."""


@pytest.mark.parametrize("args, name", [
    (["--ansi"], "hall_of_fame_ansi"),
    (["--ascii", "--all", "--top", "3"], "hall_of_fame_ascii"),
], ids=["ansi-month", "ascii-all-top-3"])
def test_hall_of_fame_bulletin_golden(tmp_path, args, name):
    (tmp_path / "melodarc.scores").write_bytes(SCORES.replace("\n", "\r\n").encode())
    result = run_scores(tmp_path, *args)
    assert result.returncode == 0 and result.stderr == b""
    lines = result.stdout.split(b"\r\n")
    assert lines[-1] in (b"", b"\x1b[0m") and len(lines) - 1 <= 23  # room for the BBS's prompt
    if "--ascii" in args:
        assert all(32 <= b < 127 for b in result.stdout.replace(b"\r\n", b""))
    else:
        # Colour sequences of ANSI.SYS and nothing else.
        assert set(re.findall(rb"\x1b\[([0-9;]*)([A-Za-z])", result.stdout)) <= {
            (p, b"m") for p in re.findall(rb"\x1b\[([0-9;]*)m", result.stdout)}
    bulletin = Bulletin(result.stdout)
    assert bulletin.screen.display[0].startswith("\u2554" if "--ansi" in args else "+")
    assert_screen(bulletin, name, ABOUT.format(args=" ".join(args)))


def test_reset_keeps_the_period_and_begins_a_new_one(tmp_path):
    (tmp_path / "melodarc.scores").write_bytes(SCORES.encode())
    result = run_scores(tmp_path, "--reset")
    assert result.returncode == 0, result.stderr
    assert result.stdout == (b"melodarc: the scores so far are kept in "
                             b"melodarc.scores.20261120-20261222; a new period begins now.\n")
    assert (tmp_path / "melodarc.scores.20261120-20261222").read_bytes() == SCORES.encode()
    assert (tmp_path / "melodarc.scores").read_bytes().startswith(
        b"# Melodarc scores since 2026-12-22 10:05:00\r\n")
    assert score_lines(tmp_path) == []
    shown = run_scores(tmp_path, "--ascii", "--all").stdout.decode()
    assert "All games since 2026-12-22" in shown and "No winnings yet" in shown
    assert "0 games by 0 callers" in shown


def test_reset_of_nothing_and_a_score_file_that_cannot_be_read(tmp_path):
    result = run_scores(tmp_path, "--reset")
    assert result.returncode == 0 and result.stderr == b""
    assert result.stdout == b"melodarc: no games to keep; a new period of scores begins now.\n"
    (tmp_path / "melodarc.scores").unlink()
    (tmp_path / "melodarc.scores").mkdir()
    result = run_scores(tmp_path, "--ascii")
    assert result.returncode == 1 and result.stdout == b""
    assert result.stderr == b"melodarc scores: melodarc.scores: error 75 (Path/File access error)\n"


def test_a_damaged_file_and_wrong_arguments(tmp_path):
    (tmp_path / "melodarc.scores").write_bytes(b"garbage\r\n")
    result = run_scores(tmp_path, "--ascii")
    assert result.returncode == 1
    assert result.stderr == (b"melodarc: melodarc.scores line 1 (no month at its start): kept as "
                             b"melodarc.scores.damaged-20261222-100500, a new score file begun\n")
    assert b"No winnings yet" in result.stdout
    assert (tmp_path / "melodarc.scores.damaged-20261222-100500").read_bytes() == b"garbage\r\n"
    for args in (["--top", "99"], ["--monthly"], ["--reset", "--ansi"]):
        wrong = run_scores(tmp_path, *args)
        assert wrong.returncode == 2 and wrong.stdout == b""
        assert b"usage: melodarc scores" in wrong.stderr


def test_a_fifo_as_the_score_lock_is_refused_and_holds_neither_the_door_nor_the_bulletin(
        door, tmp_path):
    # Opened without waiting and refused as no regular file: the call still ends on its
    # own, its game is not counted under a lock that locks nothing, and the FIFO stays.
    tmp = node_dir(tmp_path, YELLOW)
    os.mkfifo(tmp / "melodarc.scores.lock")
    d = start(door, tmp)
    win_one_song(d)
    d.type("n")
    wait_ended(d)
    assert not os.path.exists(tmp / "melodarc.scores")
    assert b"ERROR #  75 " in (tmp / "KARVEL.ERR").read_bytes()
    result = run_scores(tmp, "--ascii")
    assert result.returncode == 1 and result.stdout == b""
    assert b"error 75" in result.stderr, result.stderr
    assert stat.S_ISFIFO(os.lstat(tmp / "melodarc.scores.lock").st_mode)
