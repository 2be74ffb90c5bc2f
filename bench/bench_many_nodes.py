#!/usr/bin/python3
"""Many nodes on one machine, measured on the real program: N doors, each with its caller
on a TCP socket named by DOOR32.SYS, all waiting at the prompt after a song.

  idle      total CPU of all doors (% of one core) and wake-ups (context switches) per
            node per minute while every caller is idle, and how many of those switches
            were preemptions rather than sleeps
  memory    proportional set size (PSS) per node, from /proc/PID/smaps_rollup, so that
            the pages the doors share are counted once
  echo      from a key one caller types to its echo, while the other nodes idle
  hang-up   from every caller hanging up at once to the last door gone

  bench/bench_many_nodes.py [--nodes N] [--settle SECONDS] [--idle SECONDS] [--keys K]
                            [--json PATH]
--settle is how long each caller has been idle at the prompt before its node's idle figures
are taken, for --idle seconds from there, node by node. The question asks again after
180 seconds, and each asking begins its idle count anew: from 116 to 180 the idle link
reset's windows (a pass at 50 and one at 110 idle seconds) are behind, and the figures
are those of a door that has waited at a prompt a while (--settle 116 --idle 60); --settle
0 --idle 180 takes one whole asking. An --idle of a whole number of minutes counts the
once-a-minute refresh whatever the phase.
MELODARC_BIN names the program (default build/melodarc). The harness drives every
caller from one thread with one poll set, so that it costs the doors no time."""

import argparse
import json
import os
import random
import resource
import selectors
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BINARY = os.environ.get("MELODARC_BIN", os.path.join(REPO, "build", "melodarc"))
CPR_REQUEST = b"\x1b[6n"
CPR_ANSWER = b"\x1b[1;1R"
# Title screen, instructions, a wager of 1, a wrong answer, no second try, then the
# question whether to play another one, which asks again every three minutes, so that
# the doors can wait there long.
STEPS = [(b"to Continue", b"\r"), (b"to Continue", b"\r"), (b"To BBS : ", b"1\r"),
         (b"ANSWER : ", b"x\r"), (b"Try Again", b"n"), (b"another one", None)]


class Node:
    def __init__(self, number, root, listener):
        self.number = number
        self.dir = os.path.join(root, f"node{number}")
        os.mkdir(self.dir)
        os.symlink(os.path.join(root, "music.dat"), os.path.join(self.dir, "music.dat"))
        os.symlink(os.path.join(root, "ansi.mus"), os.path.join(self.dir, "ansi.mus"))
        caller = socket.create_connection(listener.getsockname())
        door_end, _ = listener.accept()
        caller.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        caller.setblocking(False)
        self.sock = caller
        fd = door_end.fileno()
        with open(os.path.join(self.dir, "DOOR32.SYS"), "w") as f:
            f.write("\r\n".join(["2", str(fd), "38400", "Bench BBS 1.0", str(number),
                                 f"Caller {number}", f"caller{number}", "30", "120", "1",
                                 str(number)]) + "\r\n")
        with open(os.path.join(self.dir, "node.cfg"), "w") as f:
            f.write("\r\n".join([os.path.join(self.dir, "DOOR32.SYS"), "Bench BBS", "Jane",
                                 "Doe", self.dir]) + "\r\n")
        # The caller answers no terminal probe: the board sends every tune, never asks.
        env = dict(os.environ, KARVEL_MUSIC="always")
        self.proc = subprocess.Popen([BINARY, "node.cfg", "*100"], cwd=self.dir, env=env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, pass_fds=(fd,),
                                     start_new_session=True)
        door_end.close()
        self.seen = bytearray()
        self.step = 0
        self.waiting = False  # at the prompt
        self.prompt_at = None  # monotonic time the prompt arrived

    def feed(self, data):
        self.seen += data
        if CPR_REQUEST in self.seen:
            self.seen = self.seen.replace(CPR_REQUEST, b"", 1)
            self.sock.send(CPR_ANSWER)
        while self.step < len(STEPS) and STEPS[self.step][0] in self.seen:
            needle, answer = STEPS[self.step]
            self.seen = self.seen[self.seen.index(needle) + len(needle):]
            self.step += 1
            if answer:
                self.sock.send(answer)
        if self.step == len(STEPS) and not self.waiting:
            self.waiting = True
            self.prompt_at = time.monotonic()


def pump(selector, timeout):
    for key, _ in selector.select(timeout):
        node = key.data
        try:
            data = node.sock.recv(65536)
        except (BlockingIOError, InterruptedError):
            continue
        except OSError:
            data = b""
        if not data:
            selector.unregister(node.sock)
            continue
        node.feed(data)


def counters(pid):
    """Context switches (all, and the involuntary ones: preempted while running), and
    nanoseconds on the processor."""
    switches = involuntary = 0
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                switches += int(line.split()[1])
            if line.startswith("nonvoluntary_ctxt_switches"):
                involuntary += int(line.split()[1])
    with open(f"/proc/{pid}/schedstat") as f:
        return switches, int(f.read().split()[0]), involuntary


def pss_kib(pid):
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith("Pss:"):
                return int(line.split()[1])
    return 0


def echo_ms(selector, node, key):
    node.seen.clear()
    start = time.perf_counter()
    node.sock.send(key)
    deadline = start + 5
    while key not in node.seen:
        if time.perf_counter() > deadline:
            raise RuntimeError(f"no echo on node {node.number}")
        pump(selector, 0.5)
    elapsed = (time.perf_counter() - start) * 1000
    node.sock.send(b"\b")  # the wager field back to empty
    return elapsed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--nodes", type=int, default=200)
    parser.add_argument("--settle", type=float, default=2.0)
    parser.add_argument("--idle", type=float, default=60.0)
    parser.add_argument("--keys", type=int, default=200)
    parser.add_argument("--json")
    args = parser.parse_args()

    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    root = tempfile.mkdtemp(prefix="melodarc-nodes-")
    shutil.copy(os.path.join(os.path.dirname(BINARY), "music.dat"), root)
    shutil.copy(os.path.join(REPO, "data", "ansi.mus"), root)
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    selector = selectors.DefaultSelector()
    nodes = []
    result = {"nodes": args.nodes, "settle_seconds": args.settle, "idle_seconds": args.idle}
    try:
        started = time.monotonic()
        for number in range(1, args.nodes + 1):
            node = Node(number, root, listener)
            selector.register(node.sock, selectors.EVENT_READ, node)
            nodes.append(node)
            pump(selector, 0)
        while not all(n.waiting for n in nodes):
            if time.monotonic() - started > 60 + args.nodes * 0.05:
                stuck = [n.number for n in nodes if not n.waiting][:10]
                raise RuntimeError(f"nodes never reached the prompt: {stuck}")
            pump(selector, 0.2)
        result["seconds_to_all_prompts"] = round(time.monotonic() - started, 2)

        # Each node's window begins settle seconds after its own prompt arrived.
        before, after = {}, {}
        while len(after) < len(nodes):
            now = time.monotonic()
            for n in nodes:
                if n.number not in before and now >= n.prompt_at + args.settle:
                    before[n.number] = counters(n.proc.pid)
                elif n.number in before and n.number not in after and \
                        now >= n.prompt_at + args.settle + args.idle:
                    after[n.number] = counters(n.proc.pid)
            pump(selector, 0.05)
        cpu_ns = sum(after[k][1] - before[k][1] for k in before)
        switches = sum(after[k][0] - before[k][0] for k in before)
        result["idle_cpu_percent_of_one_core"] = round(100 * cpu_ns / 1e9 / args.idle, 3)
        result["wakeups_per_node_per_minute"] = round(switches / len(nodes) / args.idle * 60, 2)
        # Of those, the switches of a door preempted while it ran (all the doors waking in
        # the same second compete for the processors); the rest are its sleeps.
        preempted = sum(after[k][2] - before[k][2] for k in before)
        result["preempted_per_node_per_minute"] = round(preempted / len(nodes) / args.idle * 60, 2)
        pss = [pss_kib(n.proc.pid) for n in nodes]
        result["pss_kib_per_node_mean"] = round(statistics.mean(pss), 1)
        result["pss_mib_total"] = round(sum(pss) / 1024, 1)

        rng = random.Random(1)
        samples = [echo_ms(selector, rng.choice(nodes), b"5") for _ in range(args.keys)]
        samples.sort()
        result["echo_ms_median"] = round(statistics.median(samples), 3)
        result["echo_ms_p99"] = round(samples[int(0.99 * (len(samples) - 1))], 3)

        t0 = time.monotonic()
        for node in nodes:
            node.sock.close()
        for node in nodes:
            node.proc.wait(timeout=30)
        result["hangup_to_all_exited_ms"] = round((time.monotonic() - t0) * 1000, 1)
    finally:
        for node in nodes:
            if node.proc.poll() is None:
                node.proc.kill()
                node.proc.wait()
        shutil.rmtree(root, ignore_errors=True)

    for key, value in result.items():
        print(f"{key:32} {value}")
    if args.json:
        with open(args.json, "w") as f:
            json.dump(result, f, indent=2)


if __name__ == "__main__":
    sys.exit(main())
