"""The keyboard time-out and the end of the caller's time, through the real binary
under faketime: the fake clock is jumped past the limit while the door waits at a
prompt, and the door must notice on its own within a second or two."""

import time

from harness import KEYS
from support import (FIRST_PROMPT, RELOADS, expected_door_sys, jump_to, node_dir, start,
                     wait_ended, wait_status, written_back)

TIMEOUT_TEXT = "Keyboard timeout after 250.0 minutes . . ."
EXPIRED_TEXT = "Sorry, but your time has expired!"


def test_keyboard_timeout_after_15000_idle_seconds(door, tmp_path):
    tmp = node_dir(tmp_path, lines={19: "999"})
    d = start(door, tmp, faketime="@2026-12-22 10:00:00")
    d.caller.wait_for(FIRST_PROMPT)
    jump_to(d, "2026-12-22 14:09:28")      # 14968 s idle: still waiting
    time.sleep(2.5)                          # the refresh at 14:09:30: 249 minutes used
    assert d.proc.poll() is None and "timeout" not in d.caller.text()
    jump_to(d, "2026-12-22 14:10:02")      # 15002 s
    d.caller.wait_for(TIMEOUT_TEXT, timeout=5)
    assert d.console.wait_for(TIMEOUT_TEXT) is not None
    d.caller.wait_for(RELOADS)
    wait_ended(d)
    assert written_back(tmp) == expected_door_sys(l19=str(999 - 249))


def test_keyboard_timeout_across_midnight(door, tmp_path):
    tmp = node_dir(tmp_path, lines={19: "999"})
    d = start(door, tmp, faketime="@2026-12-22 22:00:00")
    d.caller.wait_for(FIRST_PROMPT)
    jump_to(d, "2026-12-23 02:09:50")      # 14990 s idle across midnight
    time.sleep(1.5)
    assert d.proc.poll() is None
    jump_to(d, "2026-12-23 02:10:05")
    d.caller.wait_for(TIMEOUT_TEXT, timeout=5)
    wait_ended(d)


def test_a_hang_up_during_the_keyboard_timeout_pause_ends_the_call_at_once(door, tmp_path):
    # The three seconds after the message end at the caller's hang-up as a lost carrier
    # does: no goodbye, the drop file back.
    tmp = node_dir(tmp_path, lines={19: "999"})
    d = start(door, tmp, faketime="@2026-12-22 10:00:00")
    d.caller.wait_for(FIRST_PROMPT)
    jump_to(d, "2026-12-22 14:10:02")
    d.caller.wait_for(TIMEOUT_TEXT, timeout=5)
    time.sleep(0.3)
    began = time.monotonic()
    d.hang_up()
    wait_ended(d, timeout=5)
    assert time.monotonic() - began < 1.0
    assert written_back(tmp) == expected_door_sys(l19=str(999 - 250))
    d.console.wait_for("Carrier lost ... Loading Test BBS")


def test_a_key_restarts_the_idle_count(door, tmp_path):
    tmp = node_dir(tmp_path, lines={19: "999"})
    d = start(door, tmp, faketime="@2026-12-22 10:00:00")
    d.caller.wait_for(FIRST_PROMPT)
    jump_to(d, "2026-12-22 14:00:00")
    time.sleep(1.5)
    d.type("\r")                             # a keystroke at 14:00
    d.caller.wait_for("INSTRUCTIONS")
    jump_to(d, "2026-12-22 14:10:05")      # 15005 s after the start, 605 after the key
    time.sleep(2)
    assert d.proc.poll() is None and "timeout" not in d.caller.text()
    d.key(KEYS["f8"])
    wait_ended(d)


def test_time_used_up(door, tmp_path):
    tmp = node_dir(tmp_path, lines={19: "5"})
    d = start(door, tmp, faketime="@2026-12-22 10:00:10")
    d.caller.wait_for(FIRST_PROMPT)
    jump_to(d, "2026-12-22 10:03:28")      # 2 minutes left at the next refresh: goes on
    time.sleep(2.5)
    assert d.proc.poll() is None
    jump_to(d, "2026-12-22 10:04:28")      # 1 minute left
    d.caller.wait_for(EXPIRED_TEXT, timeout=5)
    d.caller.wait_for(RELOADS)
    wait_ended(d)
    assert written_back(tmp) == expected_door_sys(l19="1")


def test_time_used_up_across_midnight_and_the_sysops_up_arrow(door, tmp_path):
    tmp = node_dir(tmp_path, lines={19: "4"})
    d = start(door, tmp, faketime="@2026-12-22 23:59:10")
    d.caller.wait_for(FIRST_PROMPT)
    d.console.wait_for("HOME=Help")
    jump_to(d, "2026-12-23 00:01:28")      # 2 minutes used across midnight, 2 left
    time.sleep(2.5)
    assert d.proc.poll() is None
    # Up gives five minutes at once, so the next minute does not end the call.
    d.key(KEYS["up"])
    wait_status(d, lambda r24, r25: r25[70:73].strip() == "7")
    jump_to(d, "2026-12-23 00:02:28")
    time.sleep(2.5)
    assert d.proc.poll() is None and EXPIRED_TEXT not in d.caller.text()
    jump_to(d, "2026-12-23 00:07:28")      # 8 used, 9 in all: 1 left
    d.caller.wait_for(EXPIRED_TEXT, timeout=5)
    wait_ended(d)
    assert written_back(tmp)[18] == "1"


def test_idle_link_reset_keeps_a_socket_caller(door, tmp_path):
    # At 50-55 and 110-115 idle seconds the link settings are applied again; a socket
    # cannot be reopened, so the call must go on over the same descriptor.
    tmp = node_dir(tmp_path)
    d = start(door, tmp, args=("door.cfg", "*100", "/FD"), caller="socket",
              faketime="@2026-12-22 10:00:00")
    d.caller.wait_for(FIRST_PROMPT)
    for idle in ("10:00:52", "10:01:52"):
        jump_to(d, "2026-12-22 " + idle)
        time.sleep(3)
        assert d.proc.poll() is None
    d.type("\r")
    d.caller.wait_for("INSTRUCTIONS")
    d.key(KEYS["f8"])
    d.caller.wait_for(RELOADS)
    wait_ended(d)
    assert written_back(tmp)[18] == "59"
