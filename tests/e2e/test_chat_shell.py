"""The sysop's chat (F10) and shell (F5) through the real binary: the caller on a
pseudo-terminal serial link, the sysop's terminal on another pseudo-terminal with
SHELL=/bin/sh. The caller's screen after the chat or shell is compared cell by cell
with the screen before it; the minutes of a chat are given back; a hang-up during
either ends the call with the drop file written and the sysop's terminal as it was."""

import termios
import time

from golden_screen import row_differences, shown
from harness import KEYS
from support import (RELOADS, WAGER_PROMPT, ends_at_once, expected_door_sys, jump_to, node_dir,
                     nudge, start, status_minutes, to_wager_prompt, wait_ended, written_back)

# The wager prompt with the "1" of half_typed_reply after it.
HALF_TYPED = WAGER_PROMPT + " 1"


def cells(side):
    """Text and colours of rows 1-23, as a golden screen holds them, and the cursor."""
    with side.lock:
        return shown(side, range(1, 24)), (side.screen.cursor.y, side.screen.cursor.x)


def differences(now, before):
    """The rows and the cursor that are not as before."""
    out = row_differences(before[0], now[0], names=("before", "now"))
    if now[1] != before[1]:
        out += f"\ncursor (row, column from 0): {before[1]} before, {now[1]} now"
    return out


def console_mode(d):
    """True when the sysop's terminal is in its normal (cooked, echoing) mode."""
    lflag = termios.tcgetattr(d._slaves[-1])[3]
    return bool(lflag & termios.ICANON) and bool(lflag & termios.ECHO)


def half_typed_reply(door, tmp, **kwargs):
    """A caller at the wager prompt who has typed "1" of a reply."""
    d = start(door, tmp, **kwargs)
    to_wager_prompt(d)
    d.type("1")
    d.wait_input(HALF_TYPED)
    return d


def shell_started(d, since):
    """Waits until the shell has the sysop's terminal: the door has left its alternate
    screen (and reads the terminal no more), and typed keys go to the shell."""
    d.console.wait_for(b"\x1b[?1049l", on_screen=False)
    assert b"\x1b[?1049l" in d.console.bytes_seen()[since:]


def end_chat(d):
    """The sysop's Esc ends the chat; returns the caller's screen at the pause after it,
    which the caller's ENTER then ends."""
    d.key(KEYS["esc"])
    d.wait_input("Press (ENTER) to Continue")
    shown = d.caller.text()
    assert "Sysop CHAT ended at" in shown, shown
    d.type("\r")
    return shown


def test_chat_both_sides_type_then_the_screen_and_reply_come_back(door, tmp_path):
    tmp = node_dir(tmp_path)
    d = half_typed_reply(door, tmp)
    before = cells(d.caller)
    before_console = cells(d.console)

    d.key(KEYS["f10"])
    d.caller.wait_for("Sysop CHAT active at 10:05")
    d.console.wait_for("Sysop CHAT active at 10:05")
    d.type("hello sysop\r")
    d.caller.wait_for("hello sysop")
    d.key(b"hi caller, how are you")
    d.caller.wait_for("hi caller, how are you")
    d.console.wait_for("hello sysop")
    d.key(b"\r")
    d.type("fine")
    d.console.wait_for("fine")
    # A second F10 during the chat starts nothing.
    seen = d.caller.mark()
    d.key(KEYS["f10"])
    d.wait_input()  # taken, and the door waits on
    assert b"CHAT active" not in d.caller.since(seen) and b"\x1b[2J" not in d.caller.since(seen)
    d.key(b"!\r")
    d.caller.wait_for("fine!")

    end_chat(d)
    d.wait_input(HALF_TYPED)
    changed = differences(cells(d.caller), before)
    assert not changed, changed
    assert cells(d.console)[0] == before_console[0]
    # The reply typed before F10 is still there and typing goes on after it.
    d.type("0\r")
    d.caller.wait_for("ANSWER :")
    d.key(KEYS["f8"])
    wait_ended(d)


def test_esc_outside_a_chat_does_nothing(door, tmp_path):
    tmp = node_dir(tmp_path)
    d = half_typed_reply(door, tmp)
    before = cells(d.caller)
    seen = d.caller.mark()
    d.key(KEYS["esc"])
    d.wait_input()  # the Esc taken (after its 50 ms alone), and the door waits on
    assert d.caller.since(seen) == b"" and cells(d.caller) == before
    d.type("5\r")
    d.caller.wait_for("ANSWER :")          # the wager 15 went on as typed
    d.key(KEYS["f8"])
    wait_ended(d)


def test_seven_minute_chat_gives_the_minutes_back(door, tmp_path):
    tmp = node_dir(tmp_path)
    d = half_typed_reply(door, tmp)
    d.key(KEYS["f10"])
    d.caller.wait_for("Sysop CHAT active at 10:05")
    jump_to(d, "2026-12-22 10:12:30")
    d.wait_input()
    assert "10:12" in d.console.row(25)       # the bar refreshed during the chat
    assert status_minutes(d) == "53"          # the minutes run on during a chat
    assert "Sysop CHAT ended at 10:12" in end_chat(d)
    # The wager prompt's three minutes did not run out during the chat: the reply
    # goes on as typed.
    d.wait_input(HALF_TYPED)
    assert status_minutes(d) == "60"
    d.type("0\r")
    d.caller.wait_for("ANSWER :")
    d.key(KEYS["f8"])
    wait_ended(d)
    assert written_back(tmp) == expected_door_sys()   # line 19: 60 - 7 + 7


def test_chat_across_midnight_gives_five_minutes_back(door, tmp_path):
    tmp = node_dir(tmp_path)
    d = half_typed_reply(door, tmp, faketime="@2026-12-22 23:58:05")
    d.key(KEYS["f10"])
    d.caller.wait_for("Sysop CHAT active at 23:58")
    jump_to(d, "2026-12-23 00:03:20")
    assert "Sysop CHAT ended at 00:03" in end_chat(d)
    d.wait_input(HALF_TYPED)
    assert status_minutes(d) == "60"
    d.key(KEYS["f8"])
    wait_ended(d)
    assert written_back(tmp)[18] == "60"


def test_hang_up_during_a_chat(door, tmp_path):
    tmp = node_dir(tmp_path)
    d = half_typed_reply(door, tmp)
    d.key(KEYS["f10"])
    d.caller.wait_for("Sysop CHAT active at")
    d.type("bye")
    d.console.wait_for("bye")
    assert not console_mode(d)
    ends_at_once(d, d.hang_up, watching="caller")
    assert written_back(tmp) == expected_door_sys()
    assert console_mode(d)
    # The door has ended; its last bytes may still be on their way to our reader.
    d.console.wait_for(b"\x1b[?1049l", timeout=2, on_screen=False)
    shown = d.console.bytes_seen()
    assert shown.rfind(b"\x1b[?1049l") > shown.rfind(b"\x1b[?1049h")  # alternate screen left


def shell_prompt(d, command):
    """Types a command at the sysop's shell (its keys no input of the door's)."""
    d.console.send(command.encode() + b"\r", to_door=False)


def ran(path, timeout=5.0):
    """Waits until the file a shell command writes is there, whole (a line)."""
    deadline = time.monotonic() + timeout
    while not (path.exists() and path.read_text().endswith("\n")):
        assert time.monotonic() < deadline, f"the shell did not write {path.name}"
        time.sleep(0.01)


def test_shell_runs_a_command_and_the_call_goes_on(door, tmp_path):
    tmp = node_dir(tmp_path, lines={19: "999"})
    d = half_typed_reply(door, tmp, env={"SHELL": "/bin/sh"},
                         faketime="@2026-12-22 10:00:00")
    before = cells(d.caller)
    seen = d.console.mark()
    d.key(KEYS["f5"])
    d.caller.wait_for("Sysop has exited to DOS ...")
    shell_started(d, seen)
    assert console_mode(d), "the shell runs in the terminal's normal mode"
    # The shell lasts past the keyboard time-out: it must not count as idle time.
    jump_to(d, "2026-12-22 14:20:00")
    shell_prompt(d, "echo hi > shell-was-here")
    ran(tmp / "shell-was-here")
    assert (tmp / "shell-was-here").read_text() == "hi\n"
    assert d.proc.poll() is None
    shell_prompt(d, "exit")
    d.caller.wait_for("I'm back. Thanks for waiting!")
    d.caller.wait_for("Press (ENTER) to Continue")
    assert not console_mode(d)
    d.type("\r")
    d.wait_input(HALF_TYPED)
    changed = differences(cells(d.caller), before)
    assert not changed, changed
    nudge(d)                                  # a pass at 14:20, after the shell
    d.wait_input()
    assert d.proc.poll() is None and "timeout" not in d.caller.text()
    d.type("0\r")
    d.caller.wait_for("ANSWER :")
    # The idle count started again at the end of the shell: 15000 s later it ends.
    jump_to(d, "2026-12-22 18:30:10")
    d.caller.wait_for("Keyboard timeout after 250.0 minutes . . .")
    d.caller.wait_for(RELOADS)
    wait_ended(d)
    assert console_mode(d)


def test_hang_up_during_a_shell_ends_the_call_when_it_ends(door, tmp_path):
    tmp = node_dir(tmp_path)
    d = half_typed_reply(door, tmp, env={"SHELL": "/bin/sh"})
    seen = d.console.mark()
    d.key(KEYS["f5"])
    d.caller.wait_for("Sysop has exited to DOS ...")
    shell_started(d, seen)
    d.hang_up()
    # The shell goes on after the hang-up: a command typed after it runs, the door still
    # there.
    shell_prompt(d, "echo on > after-the-hang-up")
    ran(tmp / "after-the-hang-up")
    assert d.proc.poll() is None, "the sysop's shell was cut off"
    # The shell's end wakes the door, which ends with no wait of its own after it.
    ends_at_once(d, lambda: shell_prompt(d, "exit"), watching="anon_inode:[pidfd]")
    assert written_back(tmp) == expected_door_sys()
    assert console_mode(d)


def test_the_callers_function_keys_are_no_hot_keys(door, tmp_path):
    tmp = node_dir(tmp_path)
    d = half_typed_reply(door, tmp, env={"SHELL": "/bin/sh"})
    seen = d.caller.mark()
    for key in ("f5", "f10", "f8", "f9", "up"):
        d.type(KEYS[key].decode("latin-1"))
    d.wait_input()  # every byte of them read, and the door waits on
    assert d.proc.poll() is None
    sent = d.caller.since(seen)
    assert b"Sysop has exited" not in sent and b"CHAT" not in sent and b"Thank you" not in sent
    assert status_minutes(d) == "60"
    d.key(KEYS["f8"])
    wait_ended(d)
    assert written_back(tmp) == expected_door_sys()
