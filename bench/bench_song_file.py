#!/usr/bin/python3
"""Song file figures through the real program:
  - the editor's delete of record 2 from a file of 32,766 songs (7.7 MB), and its add of
    a song to a file of 32,765, timed (each change reads the file and replaces it whole);
  - how many bytes the game reads from the song file to draw a song: a remote caller
    is played to the first ANSWER prompt and the door's read count (/proc/<pid>/io,
    rchar) is compared with the same call on a one-song file. Files of 32,766 songs,
    and of 32,766 records with a song only in the last one (the worst case: blank
    records everywhere else).
    MELODARC_BIN=build-x/melodarc bench/bench_song_file.py [runs]"""

import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from harness import BINARY, Door  # noqa: E402
from support import node_dir, song_record  # noqa: E402

FULL = 32766


def song(i):
    return song_record(b"clue %d" % i, b"T120O3CDE", b"SONG %d" % i)


def time_changes(runs):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "music.dat")
        for run in range(1, runs + 1):
            for what, songs, keys in (("delete", FULL, b"4\n2\ny\n5\n"),
                                      ("add", FULL - 1, b"1\nclue\nCDE\nNEW\nn\n5\n")):
                with open(path, "wb") as f:
                    f.write(b"".join(song(i) for i in range(1, songs + 1)))
                start = time.monotonic()
                subprocess.run([BINARY, "EDITOR"], cwd=tmp, input=keys,
                               stdout=subprocess.DEVNULL, check=True)
                took = time.monotonic() - start
                print(f"{what} {run}: {took:.3f} s, {os.path.getsize(path)} bytes after")


def read_to_first_song(songs):
    from pathlib import Path
    with tempfile.TemporaryDirectory() as tmp:
        d = Door(["door.cfg", "*100"], node_dir(Path(tmp), songs))
        try:
            d.caller.wait_for("Press (ENTER) to Continue")
            d.type("\r")
            d.caller.wait_for("INSTRUCTIONS")
            d.type("\r")
            time.sleep(0.5)
            if "There are no songs to play." in d.caller.text():
                return None
            d.caller.wait_for("Enter 0 to Quit")
            d.type("10\r")
            d.caller.wait_for("ANSWER :", timeout=30)
            with open(f"/proc/{d.proc.pid}/io") as f:
                io = dict(line.split(": ") for line in f.read().splitlines())
            return int(io["rchar"])
        finally:
            d.close()


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    time_changes(runs)
    base = read_to_first_song(song(1))
    full = read_to_first_song(b"".join(song(i) for i in range(1, FULL + 1)))
    sparse = read_to_first_song(b"\0" * (237 * (FULL - 1)) + song(FULL))
    size = 237 * FULL
    print(f"draw, {FULL} songs: {full - base} bytes more read than with one song "
          f"(file {size} bytes)")
    if sparse is None:
        print(f"draw, one song at the end of {FULL} records: not found, the caller is told "
              "there are no songs")
    else:
        print(f"draw, one song at the end of {FULL} records: {sparse - base} bytes more read")


if __name__ == "__main__":
    main()
