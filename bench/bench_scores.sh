#!/usr/bin/env bash
# The score file at the end of a call: hang-up to exit (bench_door.py, a caller on a
# pseudo-terminal who hangs up at the question after a lost song, so that the door adds
# the game to melodarc.scores before it ends) with score files of 0, 100 and 400 callers
# in each of 12 months; and `melodarc scores --all` on the same files.
#   bench/bench_scores.sh [runs]
set -euo pipefail
# The harness answers no terminal probe: every tune sent, no "Did you hear a tune?".
export KARVEL_MUSIC=always
repo=$(cd "$(dirname "$0")/.." && pwd)
harness=${BENCH_DOOR:-$repo/../shared/bench/bench_door.py}
runs=${1:-20}
bin=${MELODARC_BIN:-$repo/build/melodarc}
[ -x "$bin" ] || cmake --build "$repo/build"

for callers in 0 100 400; do
  node=$(mktemp -d)
  cp "$repo/build/music.dat" "$node/"
  printf '%s\r\n' COM1: 38400 8 1 38400 Y N Y Y "Bench Caller" Town 555 555 pw 30 5 \
    01/01/26 3600 120 GR 23 N x x x 1 Z 0 0 0 0 01/01/70 > "$node/DOOR.SYS"
  printf '%s\r\n' "$node/DOOR.SYS" "Bench BBS" Jane Doe "$node" > "$node/pty.cfg"
  /usr/bin/python3 - "$node/melodarc.scores" "$callers" <<'PY'
import sys
path, callers = sys.argv[1], int(sys.argv[2])
if callers:
    with open(path, "wb") as f:
        f.write(b"# Melodarc scores since 2026-01-01 00:00:00\r\n")
        for month in range(1, 13):
            for i in range(callers):
                f.write(b"2026-%02d  2026-%02d-%02d 12:00:00     1      3     15      9"
                        b"            +30  Caller %d\r\n" % (month, month, 1 + i % 28, i))
PY
  size=$(stat -c %s "$node/melodarc.scores" 2>/dev/null || echo 0)
  /usr/bin/python3 "$harness" --label "scores-$callers" --cwd "$node" --prompt 'another one' \
    --quit n --pre 'to Continue=>\r' --pre 'to Continue=>\r' --pre 'To BBS : =>1\r' \
    --pre 'ANSWER : =>x\r' --pre 'Try Again=>n' --idle 1 --keys 10 --key-chars abc \
    --keys-per-line 5 --startup-runs 1 --hangup-runs "$runs" --json "$node/out.json" \
    -- "$bin" "$node/pty.cfg" /FD '*100' > /dev/null
  start=$(date +%s%N)
  (cd "$node" && "$bin" scores --all > /dev/null)
  listed=$(( ($(date +%s%N) - start) / 1000 ))
  /usr/bin/python3 - "$node/out.json" "$callers" "$size" "$listed" <<'PY'
import json, sys
h = json.load(open(sys.argv[1]))["hangup"]["exit_after_hangup_ms"]
print("%4s callers x 12 months (%7s bytes): hang-up to exit median %.1f ms, p90 %.1f, "
      "max %.1f (%d runs); melodarc scores --all %.1f ms"
      % (sys.argv[2], sys.argv[3], h["median"], h["p90"], h["max"], h["n"],
         int(sys.argv[4]) / 1000))
PY
  rm -rf "$node"
done
