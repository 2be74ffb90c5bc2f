#!/usr/bin/python3
"""Keystroke to echo for a caller sent CP437 and one sent UTF-8, in one run, key for key:
two doors on pseudo-terminals (DOOR.SYS callers on the standard streams, "/FD"), one with
KARVEL_CHARSET=cp437, one with KARVEL_CHARSET=utf8, both brought to the answer prompt of a
song. Then each key goes to one door and then to the other (the order changing every
key), timed from the write of the key to the first byte of its echo on the master, and
a backspace takes it back. Pairs of keys under the same moment's load compare where two
runs minutes apart cannot. --chars sets the keys typed (default letters; the echo of a
letter is the same bytes in both charsets, so the figure is the translation's cost on
the path, a lookup a byte).

  bench/bench_echo_charset.py [--keys N] [--json PATH] [DOOR]"""

import argparse
import json
import os
import pty
import select
import shutil
import statistics
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "bench"))
from bench_first_byte import node_directory  # noqa: E402

CHARSETS = ("cp437", "utf8")


class Door:
    def __init__(self, binary, node, charset):
        self.master, slave = pty.openpty()
        env = {k: v for k, v in os.environ.items() if not k.startswith("KARVEL_")}
        env["KARVEL_CHARSET"] = charset
        env["KARVEL_MUSIC"] = "always"  # no "Did you hear a tune?" before the answer prompt
        actions = [(os.POSIX_SPAWN_DUP2, slave, 0), (os.POSIX_SPAWN_DUP2, slave, 1),
                   (os.POSIX_SPAWN_DUP2, slave, 2), (os.POSIX_SPAWN_CLOSE, self.master)]
        old = os.getcwd()
        os.chdir(node)
        try:
            argv = [binary, os.path.join(node, "door.cfg"), "/FD", "*100"]
            self.pid = os.posix_spawn(binary, argv, env, file_actions=actions, setsid=True)
        finally:
            os.chdir(old)
        os.close(slave)
        self.seen = b""
        self.everything = b""
        self.answered = 0

    def read(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return b""
        data = os.read(self.master, 65536)
        self.seen += data
        self.everything += data
        # An ANSI terminal's answer to each cursor-position request.
        while self.seen.count(b"\x1b[6n") > self.answered:
            self.answered += 1
            os.write(self.master, b"\x1b[1;1R")
        return data

    def wait_for(self, text, timeout=15.0):
        deadline = time.monotonic() + timeout
        while text not in self.seen:
            if time.monotonic() > deadline:
                raise SystemExit(f"no {text!r} from the door: {self.seen[-300:]!r}")
            self.read(0.1)
        self.seen = b""

    def drain(self):
        while self.read(0.005):
            pass

    def echo_ms(self, key):
        start = time.perf_counter_ns()
        os.write(self.master, key)
        if not self.read(5.0):
            raise SystemExit("no echo within 5 s")
        return (time.perf_counter_ns() - start) / 1e6

    def close(self):
        os.close(self.master)
        os.waitpid(self.pid, 0)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--keys", type=int, default=2000)
    parser.add_argument("--chars", default="abcdefghijklm")
    parser.add_argument("--gap-ms", type=float, default=3.0, help="pause after each echo")
    parser.add_argument("--json")
    parser.add_argument("door", nargs="?",
                        default=os.environ.get("MELODARC_BIN", os.path.join(REPO, "build", "melodarc")))
    args = parser.parse_args()
    binary = os.path.abspath(args.door)
    nodes = [node_directory() for _ in CHARSETS]
    doors = {}
    try:
        for charset, node in zip(CHARSETS, nodes):
            door = doors[charset] = Door(binary, node, charset)
            for prompt, reply in ((b"to Continue", b"\r"), (b"to Continue", b"\r"),
                                  (b"To BBS : ", b"1\r"), (b"ANSWER : ", b"")):
                door.wait_for(prompt)
                if reply:
                    os.write(door.master, reply)
            door.drain()
        # The screens so far, from the probe on (the line before it goes out before the
        # door knows): the CP437 door's have box drawing, the UTF-8 door's are UTF-8.
        shown = {c: d.everything[d.everything.find(b"\x1b[c"):] for c, d in doors.items()}
        if max(shown["cp437"]) < 0x80:
            raise SystemExit("no CP437 character on the screens: no translation to measure")
        shown["utf8"].decode("utf-8")
        samples = {charset: [] for charset in CHARSETS}
        for n in range(args.keys):
            key = args.chars[n % len(args.chars)].encode()
            order = CHARSETS if n % 2 == 0 else CHARSETS[::-1]
            for charset in order:
                door = doors[charset]
                samples[charset].append(door.echo_ms(key))
                time.sleep(args.gap_ms / 1000)
                door.drain()
                door.echo_ms(b"\b")
                time.sleep(args.gap_ms / 1000)
                door.drain()
    finally:
        for door in doors.values():
            door.close()
        for node in nodes:
            shutil.rmtree(node, ignore_errors=True)
    result = {}
    for charset, values in samples.items():
        values.sort()
        result[charset] = {"keys": len(values), "median_ms": round(statistics.median(values), 4),
                           "p90_ms": round(values[len(values) * 9 // 10], 4),
                           "p99_ms": round(values[len(values) * 99 // 100], 4)}
    ratio = result["utf8"]["median_ms"] / result["cp437"]["median_ms"]
    result["utf8_over_cp437"] = round(ratio, 3)
    for charset in CHARSETS:
        r = result[charset]
        print(f"{charset:6} echo median {r['median_ms']:.4f} ms  p90 {r['p90_ms']:.4f}  "
              f"p99 {r['p99_ms']:.4f}  ({r['keys']} keys)")
    print(f"utf8 / cp437 median: {ratio:.3f}")
    if args.json:
        with open(args.json, "w") as f:
            json.dump(result, f, indent=2)


if __name__ == "__main__":
    sys.exit(main())
