#!/usr/bin/python3
"""What the door's waits cost the caller and the BBS, measured on the real program:

  echo   from a caller's key to its echo at the wager prompt, with two telnet commands
         that carry no character (NOP, a window-size report) before each key, and with
         a sysop terminal that died; and from the caller's hang-up to the door's end
         after such commands
  exit   from SIGTERM, SIGHUP or the sysop's F8 to the door's end while its send waits
         for a caller who has stopped reading; SIGTERM with a sysop terminal that has
         stopped reading, during the sysop's shell, and during the error screens' pauses

  bench/bench_waits.py [--keys N] [--cap SECONDS] [--json PATH]
MELODARC_BIN names the program (default build/melodarc). A door that has not ended
within --cap seconds is killed and shows as "> cap"."""

import argparse
import json
import os
import pathlib
import signal
import socket
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from quiet import wait_settled  # noqa: E402
from harness import KEYS, Door  # noqa: E402
from support import IAC, NOW, SB, SE, node_dir, to_wager_prompt  # noqa: E402

NOISE = {"nop": bytes([IAC, 241]), "window-size": bytes([IAC, SB, 31, 0, 100, 0, 40, IAC, SE])}



def fresh_node():
    return node_dir(pathlib.Path(tempfile.mkdtemp(prefix="melodarc-bench-")))


def echo_delay(d, char):
    seen = d.caller.mark()
    began = time.monotonic()
    d.type(char)
    while char.encode() not in d.caller.since(seen):
        if time.monotonic() - began > 5:
            return float("inf")
        time.sleep(0.0005)
    return time.monotonic() - began


def ended_after(d, cap):
    began = time.monotonic()
    try:
        d.proc.wait(cap)
    except Exception:  # noqa: BLE001 - subprocess.TimeoutExpired
        return None
    return time.monotonic() - began


def telnet_door(tmp):
    return Door(["door.cfg", "*100", "/FD"], tmp, caller="socket", faketime=NOW, link_env=False,
                before_start=lambda dd: dd.env.update(KARVEL_LINK="telnet:%d" % dd.socket_fd))


def echo_after_noise(noise, keys):
    d = telnet_door(fresh_node())
    try:
        to_wager_prompt(d)
        wait_settled(d.caller)
        delays = []
        for i in range(keys):
            for _ in range(2):
                d.type(noise)
                time.sleep(0.03)
            delays.append(echo_delay(d, "0123456789"[i % 10]))
            time.sleep(0.05 + 0.037 * (i % 7))  # a new point of the second each time
            if i % 10 == 9:
                d.type("\b" * 10)
                wait_settled(d.caller, quiet=0.1)
        return delays
    finally:
        d.close()


def hang_up_after_noise(noise, runs, cap):
    took = []
    for _ in range(runs):
        d = telnet_door(fresh_node())
        try:
            to_wager_prompt(d)
            wait_settled(d.caller)
            for _ in range(2):
                d.type(noise)
                time.sleep(0.03)
            d.hang_up()
            took.append(ended_after(d, cap))
        finally:
            d.close()
    return took


def echo_with_dead_console(keys):
    d = Door(["door.cfg", "*100"], fresh_node(), faketime=NOW)
    try:
        to_wager_prompt(d)
        wait_settled(d.caller)
        d.console.close()
        time.sleep(0.2)
        delays = []
        for i in range(keys):
            delays.append(echo_delay(d, "0123456789"[i % 10]))
            time.sleep(0.05 + 0.037 * (i % 7))
            if i % 10 == 9:
                d.type("\b" * 10)
                wait_settled(d.caller, quiet=0.1)
        return delays
    finally:
        d.close()


def stalled_caller(end, cap):
    def small_buffer(dd):
        dd._theirs.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 4096)

    d = Door(["door.cfg", "*100", "/FD"], fresh_node(), caller="socket", faketime=NOW,
             before_start=small_buffer)
    try:
        to_wager_prompt(d)
        wait_settled(d.caller)
        d.caller.stop_reading()
        d.type(b"x" * 2000)
        time.sleep(1.0)
        end(d)
        return ended_after(d, cap)
    finally:
        d.close()


def stalled_console(cap):
    d = Door(["door.cfg", "*100"], fresh_node(), faketime=NOW)
    try:
        to_wager_prompt(d)
        wait_settled(d.console)
        d.console.stop_reading()
        for _ in range(40):
            d.type(b"x" * 50 + b"\b" * 50)
            time.sleep(0.02)
        time.sleep(1.0)
        os.kill(d.proc.pid, signal.SIGTERM)
        return ended_after(d, cap)
    finally:
        d.close()


def during_shell(cap):
    d = Door(["door.cfg", "*100"], fresh_node(), faketime=NOW, env={"SHELL": "/bin/sh"})
    try:
        to_wager_prompt(d)
        d.key(KEYS["f5"])
        d.caller.wait_for("Sysop has exited to DOS ...")
        time.sleep(0.5)
        os.kill(d.proc.pid, signal.SIGTERM)
        return ended_after(d, cap)
    finally:
        d.close()


def during_error_screens(cap):
    d = Door(["door.cfg", "*100"], node_dir(pathlib.Path(tempfile.mkdtemp()), door_sys=False),
             faketime=NOW)
    try:
        d.console.wait_for("Error reading System File!!")
        time.sleep(0.3)
        os.kill(d.proc.pid, signal.SIGTERM)
        return ended_after(d, cap)
    finally:
        d.close()


def shown(value, cap):
    return f"> {cap:.0f} s" if value is None else f"{value * 1000:.1f} ms"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--keys", type=int, default=20)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--cap", type=float, default=65.0)
    parser.add_argument("--json")
    args = parser.parse_args()
    results = {}

    print("echo of the next key (median / max, ms):")
    for name, noise in NOISE.items():
        delays = echo_after_noise(noise, args.keys)
        results[f"echo after two {name}"] = delays
        print(f"  after two telnet {name:12} {statistics.median(delays) * 1000:8.1f} "
              f"{max(delays) * 1000:8.1f}")
    delays = echo_with_dead_console(args.keys)
    results["echo with a dead sysop terminal"] = delays
    print(f"  with a dead sysop terminal   {statistics.median(delays) * 1000:8.1f} "
          f"{max(delays) * 1000:8.1f}")
    took = hang_up_after_noise(NOISE["nop"], args.runs, args.cap)
    results["hang-up after two nop"] = took
    print("  hang-up to exit after two NOPs: " + ", ".join(shown(t, args.cap) for t in took))

    print("time to exit:")
    cases = {
        "SIGTERM, caller not reading": lambda: stalled_caller(
            lambda d: os.kill(d.proc.pid, signal.SIGTERM), args.cap),
        "SIGHUP, caller not reading": lambda: stalled_caller(
            lambda d: os.kill(d.proc.pid, signal.SIGHUP), args.cap),
        "F8, caller not reading": lambda: stalled_caller(lambda d: d.key(KEYS["f8"]), args.cap),
        "SIGTERM, sysop terminal not reading": lambda: stalled_console(args.cap),
        "SIGTERM, during the sysop's shell": lambda: during_shell(args.cap),
        "SIGTERM, during the error screens": lambda: during_error_screens(args.cap),
    }
    for name, run in cases.items():
        value = run()
        results[name] = value
        print(f"  {name:38} {shown(value, args.cap)}")
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1)


if __name__ == "__main__":
    main()
