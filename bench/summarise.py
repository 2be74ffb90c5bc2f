#!/usr/bin/env python3
"""Prints the figures of bench_door.py JSON reports as one Markdown table. Reports that
share a label (the rounds of one run) give each figure's median over them."""
import json
import statistics
import sys


def get(report, *path):
    value = report
    for key in path:
        if not isinstance(value, dict) or key not in value:
            return None
        value = value[key]
    return value


def fmt(value, digits=2):
    return "n/a" if value is None else f"{value:.{digits}f}"


rows = [
    ("idle CPU at a prompt (% of a core)", ("main", "idle", "cpu_percent"), 3),
    ("wake-ups a second at a prompt", ("main", "idle", "wakeups_per_s"), 2),
    ("keystroke to echo, median (ms)", ("main", "echo_ms", "median"), 3),
    ("keystroke to echo, p99 (ms)", ("main", "echo_ms", "p99"), 3),
    ("ENTER to next prompt, p99 (ms)", ("main", "enter_to_prompt_ms", "p99"), 3),
    ("start to first byte, median (ms)", ("startup", "first_byte_ms", "median"), 2),
    ("peak memory (MB)", ("main", "peak_rss_kb_vmhwm"), 2),
    ("hang-up to exit, median (ms)", ("hangup", "exit_after_hangup_ms", "median"), 2),
    ("hang-up to exit, max (ms)", ("hangup", "exit_after_hangup_ms", "max"), 2),
]

by_label = {}
for path in sys.argv[1:]:
    try:
        report = json.load(open(path))
    except (OSError, ValueError):
        continue  # a run that failed said so on standard error
    by_label.setdefault(report["label"], []).append(report)
rounds = max((len(r) for r in by_label.values()), default=0)
if rounds > 1:
    print(f"Median over {rounds} rounds.\n")
print("| figure | " + " | ".join(by_label) + " |")
print("|---|" + "---|" * len(by_label))
for title, path, digits in rows:
    cells = []
    for reports in by_label.values():
        values = [v for v in (get(r, *path) for r in reports) if v is not None]
        v = statistics.median(values) if values else None
        if path[-1] == "peak_rss_kb_vmhwm" and v is not None:
            v = v / 1024
        cells.append(fmt(v, digits))
    print(f"| {title} | " + " | ".join(cells) + " |")
