"""The keyboard time-out and the end of the caller's time, through the real binary
under faketime: the fake clock, which stands still between jumps, is moved past the limit
while the door waits at a prompt; the caller's NUL makes the door look at it at once, and
the monitor says when the door has looked and waits on."""


from harness import KEYS
from support import (FIRST_PROMPT, RELOADS, ends_at_once, expected_door_sys, jump_to, node_dir, nudge, start,
                     status_minutes, wait_ended, written_back)

TIMEOUT_TEXT = "Keyboard timeout after 250.0 minutes . . ."
EXPIRED_TEXT = "Sorry, but your time has expired!"


def still_waiting(d):
    """The door has looked at its clock and waits on at its prompt."""
    d.wait_input()
    assert d.proc.poll() is None
    text = d.caller.text()
    assert "timeout" not in text and EXPIRED_TEXT not in text, text


def test_keyboard_timeout_after_15000_idle_seconds(door, tmp_path):
    tmp = node_dir(tmp_path, lines={19: "999"})
    d = start(door, tmp, faketime="@2026-12-22 10:00:00")
    d.wait_input(FIRST_PROMPT)
    jump_to(d, "2026-12-22 14:09:30")      # 14970 s idle; the refresh: 249 minutes used
    still_waiting(d)
    jump_to(d, "2026-12-22 14:10:02")      # 15002 s
    d.caller.wait_for(TIMEOUT_TEXT)
    assert d.console.wait_for(TIMEOUT_TEXT) is not None
    d.caller.wait_for(RELOADS)
    wait_ended(d)
    assert written_back(tmp) == expected_door_sys(l19=str(999 - 249))


def test_keyboard_timeout_across_midnight(door, tmp_path):
    tmp = node_dir(tmp_path, lines={19: "999"})
    d = start(door, tmp, faketime="@2026-12-22 22:00:00")
    d.wait_input(FIRST_PROMPT)
    jump_to(d, "2026-12-23 02:09:50")      # 14990 s idle across midnight
    still_waiting(d)
    jump_to(d, "2026-12-23 02:10:05")
    d.caller.wait_for(TIMEOUT_TEXT)
    wait_ended(d)


def test_a_hang_up_during_the_keyboard_timeout_pause_ends_the_call_at_once(door, tmp_path):
    # The three seconds after the message end at the caller's hang-up as a lost carrier
    # does: no goodbye, the drop file back. The message reaches the caller from within
    # the pause (its wait sends what is held first).
    tmp = node_dir(tmp_path, lines={19: "999"})
    d = start(door, tmp, faketime="@2026-12-22 10:00:00")
    d.wait_input(FIRST_PROMPT)
    jump_to(d, "2026-12-22 14:10:02")
    d.caller.wait_for(TIMEOUT_TEXT)
    d.wait_pausing()
    ends_at_once(d, d.hang_up, watching="caller")
    assert written_back(tmp) == expected_door_sys(l19=str(999 - 250))
    d.console.wait_for("Carrier lost ... Loading Test BBS")


def test_a_key_restarts_the_idle_count(door, tmp_path):
    tmp = node_dir(tmp_path, lines={19: "999"})
    d = start(door, tmp, faketime="@2026-12-22 10:00:00")
    d.wait_input(FIRST_PROMPT)
    jump_to(d, "2026-12-22 14:00:00")
    still_waiting(d)
    d.type("\r")                             # a keystroke at 14:00
    d.wait_input()
    assert "INSTRUCTIONS" in d.caller.text()
    jump_to(d, "2026-12-22 14:10:05")      # 15005 s after the start, 605 after the key
    still_waiting(d)
    d.key(KEYS["f8"])
    wait_ended(d)


def test_time_used_up(door, tmp_path):
    tmp = node_dir(tmp_path, lines={19: "5"})
    d = start(door, tmp, faketime="@2026-12-22 10:00:10")
    d.wait_input(FIRST_PROMPT)
    jump_to(d, "2026-12-22 10:03:30")      # the refresh: 2 minutes left, the call goes on
    still_waiting(d)
    nudge(d)
    still_waiting(d)
    jump_to(d, "2026-12-22 10:04:30")      # 1 minute left
    d.wait_input()
    nudge(d)                                 # the pass after the refresh ends the call
    d.caller.wait_for(EXPIRED_TEXT)
    d.caller.wait_for(RELOADS)
    wait_ended(d)
    assert written_back(tmp) == expected_door_sys(l19="1")


def test_time_used_up_across_midnight_and_the_sysops_up_arrow(door, tmp_path):
    tmp = node_dir(tmp_path, lines={19: "4"})
    d = start(door, tmp, faketime="@2026-12-22 23:59:10")
    d.wait_input(FIRST_PROMPT)
    assert "HOME=Help" in d.console.text()
    jump_to(d, "2026-12-23 00:01:30")      # 2 minutes used across midnight, 2 left
    still_waiting(d)
    # Up gives five minutes at once, so the next minute does not end the call.
    d.key(KEYS["up"])
    d.wait_input()
    assert status_minutes(d) == "7"
    jump_to(d, "2026-12-23 00:02:30")
    still_waiting(d)
    nudge(d)
    still_waiting(d)
    jump_to(d, "2026-12-23 00:07:30")      # 8 used, 9 in all: 1 left
    d.wait_input()
    nudge(d)
    d.caller.wait_for(EXPIRED_TEXT)
    wait_ended(d)
    assert written_back(tmp)[18] == "1"


def test_idle_link_reset_keeps_a_socket_caller(door, tmp_path):
    # At 50-55 and 110-115 idle seconds the link settings are applied again; a socket
    # cannot be reopened, so the call must go on over the same descriptor.
    tmp = node_dir(tmp_path)
    d = start(door, tmp, args=("door.cfg", "*100", "/FD"), caller="socket",
              faketime="@2026-12-22 10:00:00")
    d.wait_input(FIRST_PROMPT)
    for idle in ("10:00:52", "10:01:52"):
        jump_to(d, "2026-12-22 " + idle)
        d.wait_input()
        assert d.proc.poll() is None
    d.type("\r")
    d.wait_input()
    assert "INSTRUCTIONS" in d.caller.text()
    d.key(KEYS["f8"])
    d.caller.wait_for(RELOADS)
    wait_ended(d)
    assert written_back(tmp)[18] == "59"
