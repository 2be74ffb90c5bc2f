"""The sysop's terminal as a person sees it: the program run inside tmux, its screen
read back with capture-pane."""

import re
import subprocess
import time

import pytest

from harness import BINARY
from support import game_files


def tmux(*args, check=True):
    return subprocess.run(["tmux", "-L", "melodarc-test"] + list(args), check=check,
                          capture_output=True, text=True)


def capture(escapes=False):
    args = ["capture-pane", "-p", "-t", "door"]
    if escapes:
        args.insert(1, "-e")
    return tmux(*args).stdout.split("\n")


def colours(line):
    """(foreground, background) SGR numbers of each character of a captured line;
    tmux writes only the changes, so a line starts with the colours it inherits."""
    out, fg, bg, i = [], 39, 49, 0
    while i < len(line):
        m = re.match(r"\x1b\[([0-9;]*)m", line[i:])
        if m:
            for p in (m.group(1) or "0").split(";"):
                n = int(p or 0)
                if n == 0:
                    fg, bg = 39, 49
                elif 30 <= n <= 39 or 90 <= n <= 97:
                    fg = n
                elif 40 <= n <= 49 or 100 <= n <= 107:
                    bg = n
            i += m.end()
            continue
        out.append((fg, bg))
        i += 1
    return out


def wait_screen(needle, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        lines = capture()
        if any(needle in line for line in lines):
            return lines
        time.sleep(0.1)
    raise AssertionError(f"{needle!r} not shown; screen:\n" + "\n".join(capture()))


@pytest.fixture
def local_game(tmp_path):
    game_files(tmp_path)
    tmux("kill-server", check=False)
    tmux("new-session", "-d", "-s", "door", "-x", "80", "-y", "25", "-c", str(tmp_path),
         f"{BINARY} LOCAL *100; sleep 60")
    yield tmp_path
    tmux("kill-server", check=False)


def test_title_box_and_status_bar_as_the_sysop_sees_them(local_game):
    lines = wait_screen("Press (ENTER) to Continue")
    # The title box: a single frame from row 8 to 17, columns 10 to 70.
    assert lines[7][9] == "┌" and lines[7][69] == "┐"
    assert lines[7][10:69] == "─" * 59
    for row in range(8, 16):
        assert lines[row][9] == "│" and lines[row][69] == "│"
    assert lines[16][9] == "└" and lines[16][69] == "┘"
    # The status bar of a local call on rows 24 and 25.
    assert lines[23].startswith("1 (LOCAL) SysOp")
    assert "Zentrova's Melodarc! 2.0.0" in lines[23]
    assert re.match(r"G \(\d{6}\)    Sec\(0\)=0    Times On= 1 ", lines[24])
    assert lines[24][59:68] == "HOME=Help"
    assert lines[24][70:73] == "999"

    coloured = capture(escapes=True)
    # The frame in light blue, the node in yellow on red, the bar black on white.
    assert colours(coloured[7])[9][0] == 94
    assert colours(coloured[23])[0] == (93, 41)
    assert colours(coloured[23])[3] == (30, 47)


def test_help_face_after_home_and_the_terminal_back_in_its_mode_at_the_end(local_game):
    wait_screen("Press (ENTER) to Continue")
    tmux("send-keys", "-t", "door", "Home")
    lines = wait_screen("F10=Chat")
    assert lines[24].startswith("  F3=Print[N]  F4=Page[N]  F5=Shell  F7=Alarm[N]  F8=Dump")
    assert "\u2191 = Add Time" in lines[23]
    # F8 leaves a local call with "Returning you to DOS"; the shell's "sleep" then
    # runs on the normal screen with the mode the terminal had before.
    tmux("send-keys", "-t", "door", "F8")
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        mode = tmux("display-message", "-p", "-t", "door", "#{alternate_on}").stdout.strip()
        if mode == "0":
            break
        time.sleep(0.1)
    assert mode == "0", "the door left its alternate screen on"
