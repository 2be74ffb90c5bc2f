#!/usr/bin/python3
"""The sysop monitor's costs, measured on the real program:

  idle     wake-ups (context switches) and CPU of a door waiting at a prompt, for a
           node with no monitor socket, one listening with no monitor, and one with a
           monitor attached
  latency  from a key the caller types to its echo on the monitor's terminal (the real
           `melodarc monitor` on a pseudo-terminal), beside the echo to the caller

  bench/bench_monitor.py [--idle SECONDS] [--keys N] [--json PATH]
MELODARC_BIN names the program (default build/melodarc)."""

import argparse
import json
import os
import shutil
import statistics
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import BINARY, REPO, Door, set_winsize  # noqa: E402
from support import write_config, write_door_sys  # noqa: E402


def proc_counters(pid):
    switches = 0
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                switches += int(line.split()[1])
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])  # utime + stime
    return switches, ticks


def node_dir():
    d = tempfile.mkdtemp(prefix="melodarc-bench-")
    shutil.copy(os.path.join(os.path.dirname(BINARY), "music.dat"), d)
    shutil.copy(os.path.join(REPO, "data", "ansi.mus"), d)
    write_door_sys(os.path.join(d, "DOOR.SYS"))
    write_config(os.path.join(d, "node1.cfg"), os.path.join(d, "DOOR.SYS"))
    return d


def start_door(cwd, env=None):
    d = Door(["node1.cfg", "/FD", "*100"], cwd, caller="stdio", console=False, env=env)
    d.caller.wait_for("Press (ENTER) to Continue")
    d.type("\r")
    d.caller.wait_for("to Continue")
    time.sleep(0.3)
    d.type("\r")
    d.caller.wait_for("To BBS")
    return d


class Monitor:
    """The real monitor command on a pseudo-terminal, its output timed as it arrives."""

    def __init__(self, cwd):
        import subprocess
        self.master, slave = os.openpty()
        set_winsize(slave)
        self.proc = subprocess.Popen([BINARY, "monitor", "1"], cwd=cwd, stdin=slave,
                                     stdout=slave, stderr=slave, start_new_session=True)
        os.close(slave)
        self.raw = bytearray()
        self.cond = threading.Condition()
        threading.Thread(target=self._pump, daemon=True).start()

    def _pump(self):
        while True:
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return
            if not data:
                return
            with self.cond:
                self.raw += data
                self.cond.notify_all()

    def mark(self):
        with self.cond:
            return len(self.raw)

    def wait_for(self, needle, since, timeout=5):
        deadline = time.monotonic() + timeout
        with self.cond:
            while needle not in self.raw[since:]:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise RuntimeError(f"{needle!r} never reached the monitor")
                self.cond.wait(left)
        return time.monotonic()

    def close(self):
        self.proc.kill()
        self.proc.wait()
        os.close(self.master)


def idle(label, env, seconds, with_monitor=False):
    cwd = node_dir()
    door = start_door(cwd, env)
    monitor = Monitor(cwd) if with_monitor else None
    if monitor:
        monitor.wait_for(b"To BBS", 0)
    time.sleep(1)
    s0, t0 = proc_counters(door.proc.pid)
    time.sleep(seconds)
    s1, t1 = proc_counters(door.proc.pid)
    listening = os.path.exists(os.path.join(cwd, "melodarc-node1.sock"))
    if monitor:
        monitor.close()
    door.close()
    shutil.rmtree(cwd, ignore_errors=True)
    hz = os.sysconf("SC_CLK_TCK")
    return {"label": label, "listening": listening, "wakeups_per_s": (s1 - s0) / seconds,
            "cpu_percent": 100.0 * (t1 - t0) / hz / seconds}


def latency(keys):
    cwd = node_dir()
    door = start_door(cwd)
    monitor = Monitor(cwd)
    monitor.wait_for(b"To BBS", 0)
    to_caller, to_monitor = [], []
    chars = "123456789"
    for i in range(keys):
        ch = chars[i % len(chars)].encode()
        if i % 20 == 19:  # keep the line short: erase it
            door.type("\b" * 19)
            time.sleep(0.05)
        m_mark, c_mark = monitor.mark(), door.caller.mark()
        start = time.monotonic()
        door.type(ch)
        at_monitor = monitor.wait_for(ch, m_mark)
        while ch not in door.caller.since(c_mark):
            time.sleep(0.0002)
        to_monitor.append((at_monitor - start) * 1000)
        to_caller.append((time.monotonic() - start) * 1000)
        time.sleep(0.01)
    monitor.close()
    door.close()
    shutil.rmtree(cwd, ignore_errors=True)

    def figures(values):
        values = sorted(values)
        return {"median": statistics.median(values), "p99": values[int(0.99 * (len(values) - 1))],
                "max": values[-1]}
    return {"keys": keys, "caller_echo_ms": figures(to_caller), "monitor_echo_ms": figures(to_monitor)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--idle", type=float, default=10)
    parser.add_argument("--keys", type=int, default=200)
    parser.add_argument("--json")
    args = parser.parse_args()
    # A socket path that cannot be bound: the door runs as before the monitor existed.
    no_socket = {"KARVEL_MONITOR": "/nonexistent-dir/" + "x" * 200 + "%N.sock"}
    results = {
        "idle": [idle("no monitor socket", no_socket, args.idle),
                 idle("listening, no monitor", None, args.idle),
                 idle("monitor attached", None, args.idle, with_monitor=True)],
        "latency": latency(args.keys),
    }
    for r in results["idle"]:
        print(f"idle, {r['label']:24} {r['wakeups_per_s']:6.2f} wake-ups/s  "
              f"{r['cpu_percent']:.3f} % CPU  (socket file: {r['listening']})")
    lat = results["latency"]
    for key, name in (("caller_echo_ms", "caller's echo"), ("monitor_echo_ms", "echo on the monitor")):
        f = lat[key]
        print(f"{name:22} median {f['median']:.3f} ms  p99 {f['p99']:.3f} ms  max {f['max']:.3f} ms"
              f"  ({lat['keys']} keys)")
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=2)


if __name__ == "__main__":
    main()
