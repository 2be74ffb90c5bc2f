"""The caller's terminal by family, as the door's probe names it from the answer to
ESC [ c: the family and the characters in melodarc.log, counted by `melodarc
terminals`. A SyncTERM caller, in each of its three ANSI-music settings and on a
terminal that reads UTF-8 as well, hears every tune (ESC [ |, never a music switch) and
sees the door's screen at every prompt."""

import subprocess

import pytest

from harness import BINARY
from support import RELOADS, WAGER_PROMPT, node_dir, start, wait_ended
from test_screens_agree import ENTER_PROMPT, SONG_FILE, Game


def log_terminal(tmp):
    """The words after "terminal" in each line of melodarc.log."""
    lines = (tmp / "melodarc.log").read_bytes().decode("cp437").split("\r\n")[:-1]
    return [line.split(" terminal ", 1)[1].split(" caller ", 1)[0] for line in lines]


@pytest.mark.parametrize("terminal", ["cterm-0", "cterm-1", "cterm-2"])
@pytest.mark.parametrize("encoding", ["cp437", "utf-8"])
def test_cterm_hears_every_tune_in_each_setting(door, tmp_path, terminal, encoding):
    tmp = node_dir(tmp_path, SONG_FILE)
    d = start(door, tmp, terminal=terminal, caller_encoding=encoding)
    g = Game(d, encoding)
    g.wait(ENTER_PROMPT, "the title")
    g.type("\r")
    g.wait("INSTRUCTIONS", "the instructions")
    g.type("\r")
    answer = g.wager("5")
    g.answer("wrong", "Try Again", "a wrong answer")
    g.type("y")
    g.wait("ANSWER :", "the second answer prompt")
    g.answer(answer, "That's Right!", "the right second answer")
    g.another("n")
    d.caller.wait_for(RELOADS)
    g.end("the goodbye")

    raw = d.caller.bytes_seen()
    assert b"\x1b[=" not in raw and b"\x1b[M" not in raw
    # The song was shown twice, and its notes were played each time, nothing of them shown.
    assert len(d.caller.tunes) == 2 and d.caller.tunes[0] == d.caller.tunes[1]
    assert d.caller.tunes[0].startswith(b"F") and b"\x1b" not in d.caller.tunes[0]
    assert log_terminal(tmp) == ["cterm " + ("utf8" if encoding == "utf-8" else "cp437")]


FAMILIES = [("cterm-1", "cterm"), ("icyterm", "icyterm"), ("ftelnet", "ftelnet"),
            ("vt", "vt"), ("none", "none")]


def test_each_family_is_logged_and_counted(door, tmp_path):
    tmp = node_dir(tmp_path, SONG_FILE)
    for n, (terminal, _) in enumerate(FAMILIES):
        encoding = "utf-8" if n == 3 else "cp437"
        d = start(door, tmp, terminal=terminal, caller_encoding=encoding)
        g = Game(d, encoding)
        g.wait(ENTER_PROMPT, "the title")
        g.type("\r")
        g.wait("INSTRUCTIONS", "the instructions")
        g.type("\r")
        g.wait(WAGER_PROMPT, "the wager prompt")
        g.type("0\r")
        d.caller.wait_for(RELOADS)
        wait_ended(d)
    assert log_terminal(tmp) == [f"{family} {'utf8' if n == 3 else 'cp437'}"
                                 for n, (_, family) in enumerate(FAMILIES)]

    # The log's dates are the tests' fake day: the whole log is counted.
    report = subprocess.run([BINARY, "terminals", "--all"], cwd=tmp, capture_output=True,
                            timeout=10, check=True).stdout.decode()
    assert report.splitlines() == [
        "Callers' terminals, all of melodarc.log: 5 remote calls",
        "  play ANSI music (cterm)                           1   20.0%",
        "  play no music (ftelnet)                           1   20.0%",
        "  not known to (icyterm, vt, none, other)           3   60.0%",
        "by family: cterm 1 icyterm 1 ftelnet 1 vt 1 none 1",
        "sent UTF-8: 1",
        "not counted: 0 local, 0 logged without a terminal",
    ]
    bad = subprocess.run([BINARY, "terminals", "--year"], cwd=tmp, capture_output=True, timeout=10)
    assert bad.returncode == 2 and b"--year" in bad.stderr
