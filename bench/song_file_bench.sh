#!/usr/bin/env bash
# Times the song editor's delete on the largest song file (32,766 songs, 7.7 MB)
# through the real program: each run deletes record 2 and writes the file back whole.
#   bench/song_file_bench.sh [runs]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
bin=${MELODARC_BIN:-$repo/build/melodarc}
runs=${1:-5}
[ -x "$bin" ] || cmake --build "$repo/build" --target melodarc
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
/usr/bin/python3 - "$dir/music.dat" <<'PY'
import sys
def rec(i):
    return (f"clue {i}".ljust(79) + "\x1b[MFT120O3CDE\x0e".ljust(79) + f"SONG {i}".ljust(79)).encode()
with open(sys.argv[1], "wb") as f:
    f.write(b"".join(rec(i) for i in range(1, 32767)))
PY
cd "$dir"
for run in $(seq "$runs"); do
  start=$EPOCHREALTIME
  printf '4\n2\n5\n' | "$bin" EDITOR >/dev/null
  end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" -v r="$run" -v b="$(stat -c %s music.dat)" \
    'BEGIN { printf "delete %d: %.3f s, %d bytes left\n", r, e - s, b }'
done
