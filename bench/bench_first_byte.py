#!/usr/bin/python3
"""Start to first byte, many starts, the floor and the door taking turns: each start is
a new pseudo-terminal whose slave becomes the program's standard streams in a session
of its own (posix_spawn), timed from the spawn to the first byte on the master; then
the master is closed (a hang-up) and the program reaped before the next start. The
floor is /bin/sh -c 'printf "Name: "; exec cat'; the door is a DOOR.SYS caller on the
standard streams ("/FD"), as bench/run_door_bench.sh starts it. Interleaved starts
share the machine's state at each moment, and each round begins with the next program
in turn, so that the medians compare where ten starts of the shared harness cannot.

  bench/bench_first_byte.py [--runs N] [--json PATH] DOOR [DOOR ...]

Each DOOR is a build of melodarc, labelled by its path (and its place, when a path is
given twice); MELODARC_BIN is the default when none is given."""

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
FLOOR = ["/bin/sh", "-c", 'printf "Name: "; exec cat']


def node_directory():
    node = tempfile.mkdtemp(prefix="melodarc-first-byte-")
    shutil.copy(os.path.join(REPO, "build", "music.dat"), node)
    lines = ["COM1:", "38400", "8", "1", "38400", "Y", "N", "Y", "Y", "Bench Caller", "Town",
             "555", "555", "pw", "30", "5", "01/01/26", "3600", "120", "GR", "23", "N", "x",
             "x", "x", "1", "Z", "0", "0", "0", "0", "01/01/70"]
    with open(os.path.join(node, "DOOR.SYS"), "w", newline="") as f:
        f.write("".join(line + "\r\n" for line in lines))
    with open(os.path.join(node, "door.cfg"), "w", newline="") as f:
        f.write("".join(line + "\r\n" for line in
                        [os.path.join(node, "DOOR.SYS"), "Bench BBS", "Jane", "Doe", node]))
    return node


def first_byte_ms(argv, cwd):
    master, slave = pty.openpty()
    actions = [(os.POSIX_SPAWN_DUP2, slave, 0), (os.POSIX_SPAWN_DUP2, slave, 1),
               (os.POSIX_SPAWN_DUP2, slave, 2), (os.POSIX_SPAWN_CLOSE, master)]
    old = os.getcwd()
    os.chdir(cwd)
    try:
        start = time.perf_counter_ns()
        pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=actions, setsid=True)
    finally:
        os.chdir(old)
    os.close(slave)
    ready, _, _ = select.select([master], [], [], 5)
    elapsed = (time.perf_counter_ns() - start) / 1e6 if ready else None
    os.close(master)  # the hang-up
    os.waitpid(pid, 0)
    return elapsed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=300)
    parser.add_argument("--json")
    parser.add_argument("doors", nargs="*")
    args = parser.parse_args()
    doors = args.doors or [os.environ.get("MELODARC_BIN", os.path.join(REPO, "build", "melodarc"))]
    node = node_directory()
    commands = [("floor", FLOOR)] + [
        (f"{door} ({i})" if doors.count(door) > 1 else door,
         [os.path.abspath(door), os.path.join(node, "door.cfg"), "/FD", "*100"])
        for i, door in enumerate(doors, 1)]
    samples = {label: [] for label, _ in commands}
    try:
        # Each round begins with the next program: a start right after the floor's runs
        # on caches that the floor's cat has left, and no program is always that one.
        for run in range(args.runs):
            turn = run % len(commands)
            for label, argv in commands[turn:] + commands[:turn]:
                ms = first_byte_ms(argv, node)
                if ms is not None:
                    samples[label].append(ms)
    finally:
        shutil.rmtree(node, ignore_errors=True)
    floor = statistics.median(samples["floor"])
    result = {}
    for label, values in samples.items():
        values.sort()
        median = statistics.median(values)
        result[label] = {"starts": len(values), "median_ms": round(median, 3),
                         "p10_ms": round(values[len(values) // 10], 3),
                         "p90_ms": round(values[len(values) * 9 // 10], 3),
                         "times_floor": round(median / floor, 2)}
        print(f"{label:40} median {median:6.3f} ms  p10 {result[label]['p10_ms']:6.3f}  "
              f"p90 {result[label]['p90_ms']:6.3f}  {median / floor:4.2f} x floor "
              f"({len(values)} starts)")
    if args.json:
        with open(args.json, "w") as f:
            json.dump(result, f, indent=2)


if __name__ == "__main__":
    sys.exit(main())
