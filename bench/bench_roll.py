#!/usr/bin/python3
"""The piano roll's timing, measured on the real program: for a caller who sees the
tunes (KARVEL_MUSIC=never), when each note's blocks reach the caller's socket, against
when the local tone player would start that note (the time from the tune's first note,
by the lengths, tempo, dots and rests of the music macro language). The goal: every
note within 20 ms.

  bench/bench_roll.py [--rounds N] [--json PATH]
MELODARC_BIN names the program (default build/melodarc)."""

import argparse
import json
import os
import re
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import Door  # noqa: E402
from support import game_files, song_record, to_wager_prompt, write_config, write_door_sys  # noqa: E402


def whole(tempo, length, dots=0):
    """A note's time in ms: a whole note is four beats of T a minute."""
    return 240000 / (tempo * length) * 1.5 ** dots


def starts(lengths):
    """The start of each sounding note from (ms, sounds) pairs in order."""
    out, at = [], 0.0
    for ms, sounds in lengths:
        if sounds:
            out.append(at)
        at += ms
    return out


# Each tune with the note lengths the tone player gives it (ms, and whether it sounds).
TUNES = [
    ("T120L8CDEFGAB>C", [(whole(120, 8), True)] * 8),
    ("T100L4C8.D16E2P4G", [(whole(100, 8, 1), True), (whole(100, 16), True),
                           (whole(100, 2), True), (whole(100, 4), False),
                           (whole(100, 4), True)]),
    ("T200L16CDEFGABAGFEDCDEFGABAGFEDC", [(whole(200, 16), True)] * 25),
    ("MLT60L2CEG", [(whole(60, 2), True)] * 3),
]

BLOCK_WRITE = re.compile(rb"\x1b\[\d+;\d+[Hf](?:\x1b\[[0-9;]*m)*[\xdc\xdf]")


def one_round(notes):
    """The arrival (s, monotonic) of each note's blocks at the caller, in order."""
    with tempfile.TemporaryDirectory() as tmp:
        from pathlib import Path
        node = Path(tmp)
        game_files(node, song_record(b"A tune", notes.encode(), b"ANSWER"))
        write_door_sys(node / "DOOR.SYS")
        write_config(node / "door.cfg", str(node / "DOOR.SYS"), moduser_dir=str(node))
        d = Door(["door.cfg", "*100"], node, caller="socket", env={"KARVEL_MUSIC": "never"})
        arrivals = []  # (offset in the raw bytes, time)
        side = d.caller
        feed = side._feed

        def timed_feed(data):
            arrivals.append((len(side.raw) - len(data), time.monotonic()))
            feed(data)

        side._feed = timed_feed
        try:
            to_wager_prompt(d)
            mark = side.mark()
            d.type(b"5\r")
            side.wait_for("ANSWER :", timeout=90)
            raw = bytes(side.raw)
        finally:
            d.close()

    def arrival_of(offset):
        found = None
        for at, when in arrivals:
            if at <= offset:
                found = when
        return found

    return [arrival_of(m.start()) for m in BLOCK_WRITE.finditer(raw, mark)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--json")
    args = parser.parse_args()
    results = []
    for notes, lengths in TUNES:
        want = starts(lengths)
        errors, missing = [], 0
        for _ in range(args.rounds):
            got = one_round(notes)
            if len(got) != len(want):
                missing += 1
                continue
            errors += [abs((g - got[0]) * 1000 - (w - want[0])) for g, w in zip(got, want)]
        results.append({"tune": notes, "notes": len(want), "rounds": args.rounds,
                        "rounds_with_a_note_missing": missing,
                        "median_ms": statistics.median(errors) if errors else None,
                        "max_ms": max(errors) if errors else None})
        r = results[-1]
        print(f"{notes:34} {len(want):3} notes  median {r['median_ms']:.2f} ms  "
              f"max {r['max_ms']:.2f} ms  rounds missing a note: {missing}")
    worst = max(r["max_ms"] for r in results if r["max_ms"] is not None)
    print(f"worst note of all: {worst:.2f} ms (goal: within 20 ms)")
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1)


if __name__ == "__main__":
    main()
