#!/usr/bin/env python3
"""Counts the directories a door reads, from `strace -ff -e trace=openat,getdents64,read,write`
files of its runs (one file a process): before its first byte to the caller, after the
caller's last key (the prompt, the hang-up and the way out), and in all.

    count_listings.py [--read-fd 0] [--write-fd 1] TRACE...

A directory read is an open with O_DIRECTORY whose descriptor is then given to getdents64,
counted once however many getdents64 calls it takes.
"""
import argparse
import re
import sys

OPEN = re.compile(r'^openat\((?:AT_FDCWD|\d+), "((?:[^"\\]|\\.)*)", ([A-Z_|]+)(?:, \d+)?\)\s+= (\d+)')
GETDENTS = re.compile(r'^getdents64\((\d+),')
IO = re.compile(r'^(read|write)\((\d+), .*\)\s+= (-?\d+)')


def listings(path, read_fd, write_fd):
    """[(directory, phase)] with phase 'start' before the first byte, else 'game'; and the
    index after which the caller's last key was read."""
    opened = {}  # descriptor -> directory, while not yet read
    found = []
    first_byte = False
    last_key = -1
    for line in open(path, errors="replace"):
        m = OPEN.match(line)
        if m:
            if "O_DIRECTORY" in m.group(2):
                opened[int(m.group(3))] = m.group(1)
            continue
        m = GETDENTS.match(line)
        if m:
            fd = int(m.group(1))
            if fd in opened:
                found.append((opened.pop(fd), "game" if first_byte else "start"))
            continue
        m = IO.match(line)
        if m and int(m.group(3)) > 0:
            if m.group(1) == "write" and int(m.group(2)) == write_fd:
                first_byte = True
            elif m.group(1) == "read" and int(m.group(2)) == read_fd:
                last_key = len(found)
    return found, last_key


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--read-fd", type=int, default=0)
    ap.add_argument("--write-fd", type=int, default=1)
    ap.add_argument("traces", nargs="+")
    a = ap.parse_args()
    for path in a.traces:
        found, last_key = listings(path, a.read_fd, a.write_fd)
        before = [d for d, phase in found if phase == "start"]
        after = ("n/a (no key read)" if last_key < 0 else
                 "%d %s" % (len(found) - last_key, [d for d, _ in found[last_key:]]))
        print(f"{path}: directories read before the first byte {len(before)}"
              f" {before}, after the caller's last key {after}, in all {len(found)}")


if __name__ == "__main__":
    sys.exit(main())
