"""No wait of the door stops watching the caller: telnet commands that carry no
character and a sysop terminal that died never delay the caller's keys or a hang-up."""

import time

import pytest

from support import (IAC, NOW, SB, SE, expected_door_sys, node_dir, start, to_wager_prompt,
                     wait_ended, wait_settled, written_back)

NOP = bytes([IAC, 241])
NAWS = bytes([IAC, SB, 31, 0, 100, 0, 40, IAC, SE])  # a window resized to 100 x 40

# What "at once" means here, against a door that waits for the next whole second.
PROMPT_S = 0.25


def echo_delay(d, char):
    """Seconds from the caller's key to its echo."""
    seen = d.caller.mark()
    began = time.monotonic()
    d.type(char)
    while char.encode() not in d.caller.since(seen):
        assert time.monotonic() - began < 3, f"no echo of {char!r}"
        time.sleep(0.002)
    return time.monotonic() - began


def telnet_caller(door, tmp):
    """A DOOR.SYS caller on a telnet socket, at the wager prompt."""
    d = door(["door.cfg", "*100", "/FD"], cwd=tmp, caller="socket", faketime=NOW,
             link_env=False,
             before_start=lambda dd: dd.env.update(KARVEL_LINK="telnet:%d" % dd.socket_fd))
    to_wager_prompt(d)
    wait_settled(d.caller)
    return d


def ended_within(d, seconds):
    began = time.monotonic()
    wait_ended(d, timeout=10)
    took = time.monotonic() - began
    assert took < seconds, f"{took:.2f}s to end"


# --- waits that bring no character


@pytest.mark.parametrize("command", [NOP, NAWS], ids=["nop", "window-size"])
def test_telnet_commands_without_a_character_never_delay_the_next_key(door, tmp_path, command):
    tmp = node_dir(tmp_path)
    d = telnet_caller(door, tmp)
    delays = []
    for char in "12345":
        # Two wake-ups that bring nothing, then a key, at another point of the second
        # each time.
        for _ in range(2):
            d.type(command)
            time.sleep(0.03)
        delays.append(echo_delay(d, char))
        time.sleep(0.17)
    assert max(delays) < PROMPT_S, [f"{s:.3f}" for s in delays]
    d.type(command)
    time.sleep(0.03)
    d.type(command)
    time.sleep(0.03)
    d.hang_up()
    ended_within(d, PROMPT_S)
    assert written_back(tmp) == expected_door_sys()


def test_a_sysop_terminal_that_died_never_delays_the_caller(door, tmp_path):
    tmp = node_dir(tmp_path)
    d = start(door, tmp)
    to_wager_prompt(d)
    wait_settled(d.caller)
    d.console.close()  # readable for ever, with nothing in it
    time.sleep(0.2)
    delays = []
    for char in "12345":
        delays.append(echo_delay(d, char))
        time.sleep(0.17)
    assert max(delays) < PROMPT_S, [f"{s:.3f}" for s in delays]
    d.type("\b" * 5 + "5\r")
    d.caller.wait_for("ANSWER :")
    d.hang_up()
    ended_within(d, PROMPT_S)
    assert written_back(tmp) == expected_door_sys()
