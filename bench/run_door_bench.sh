#!/usr/bin/env bash
# Measures the door as a remote caller sees it with the shared harness bench_door.py,
# side by side with the floor that no door can beat (a shell that prints the prompt and
# then cats), in one run: idle cost at a prompt, echo latency, ENTER to the next prompt
# on a socket, start-up, peak memory, and hang-up to exit; BENCH_ROUNDS rounds (default 3),
# the floor in each, and the median of every figure over them. Last, one traced run
# (strace) counts the directories the door reads at its start and on its way out.
#   bench/run_door_bench.sh [results-dir]
#   MELODARC_BIN=/path/to/another/melodarc bench/run_door_bench.sh  (a build to compare)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
harness=${BENCH_DOOR:-$repo/../shared/bench/bench_door.py}
out=${1:-$repo/build/bench}
idle=${BENCH_IDLE:-20}
rounds=${BENCH_ROUNDS:-3}
door=${MELODARC_BIN:-$repo/build/melodarc}
mkdir -p "$out"
[ -x "$door" ] || cmake --build "$repo/build"

node=$(mktemp -d)
trap 'rm -rf "$node"' EXIT
cp "$repo/build/music.dat" "$node/"
# A DOOR.SYS caller on the standard streams ("/FD"), and a DOOR32.SYS caller on a socket.
printf '%s\r\n' COM1: 38400 8 1 38400 Y N Y Y "Bench Caller" Town 555 555 pw 30 5 \
  01/01/26 3600 120 GR 23 N x x x 1 Z 0 0 0 0 01/01/70 > "$node/DOOR.SYS"
printf '%s\r\n' "$node/DOOR.SYS" "Bench BBS" Jane Doe "$node" > "$node/pty.cfg"
printf '%s\n' 2 '{fd}' 38400 'Bench BBS 1.0' 1 'Bench Caller' bench 30 120 1 1 > "$node/door32.tmpl"
printf '%s\r\n' "$node/DOOR32.SYS" "Bench BBS" Jane Doe "$node" > "$node/socket.cfg"

# Through the title and instruction screens and one lost song to the earnings
# question, which asks again after every key that is not Y or N.
pre=(--pre 'to Continue=>\r' --pre 'to Continue=>\r' --pre 'To BBS : =>1\r'
     --pre 'ANSWER : =>x\r' --pre 'Try Again=>n')
common=(--idle "$idle" --keys 200 --key-chars abcdefghijklm --keys-per-line 20
        --startup-runs 10 --hangup-runs 5)

run() { /usr/bin/python3 "$harness" "$@" || echo "bench_door failed: $*" >&2; }

for round in $(seq 1 "$rounds"); do
  r="$out/round-$round"
  mkdir -p "$r"
  # cat echoes but prints no new prompt: the floor erases its lines with backspaces.
  run --label floor --prompt 'Name: ' --line-end backspace "${common[@]}" --json "$r/floor.json" \
    -- /bin/sh -c 'printf "Name: "; exec cat' > "$r/floor.txt"
  run --label floor-socket --transport socket --prompt 'Name: ' --line-end backspace \
    "${common[@]}" \
    --json "$r/floor-socket.json" \
    -- /bin/sh -c 'printf "Name: " >&{fd}; exec cat <&{fd} >&{fd}' > "$r/floor-socket.txt"
  run --label melodarc-pty --cwd "$node" --prompt 'another one' --quit 'n' "${pre[@]}" \
    "${common[@]}" --json "$r/melodarc-pty.json" \
    -- "$door" "$node/pty.cfg" /FD '*100' > "$r/melodarc-pty.txt"
  run --label melodarc-pty-no-ctty --no-ctty --cwd "$node" --prompt 'another one' --quit 'n' \
    "${pre[@]}" --idle 5 --keys 40 --startup-runs 2 --hangup-runs 5 --key-chars abcdefghijklm \
    --json "$r/melodarc-pty-no-ctty.json" \
    -- "$door" "$node/pty.cfg" /FD '*100' > "$r/melodarc-pty-no-ctty.txt"
  run --label melodarc-socket --transport socket --cwd "$node" \
    --dropfile-template "$node/door32.tmpl" --dropfile "$node/DOOR32.SYS" \
    --prompt 'another one' --quit 'n' "${pre[@]}" "${common[@]}" \
    --json "$r/melodarc-socket.json" \
    -- "$door" "$node/socket.cfg" '*100' > "$r/melodarc-socket.txt"
  echo "round $round:"
  /usr/bin/python3 "$repo/bench/summarise.py" "$r"/floor.json "$r"/floor-socket.json \
    "$r"/melodarc-pty.json "$r"/melodarc-pty-no-ctty.json "$r"/melodarc-socket.json
done

echo "median over $rounds rounds:"
/usr/bin/python3 "$repo/bench/summarise.py" "$out"/round-*/floor.json \
  "$out"/round-*/floor-socket.json "$out"/round-*/melodarc-pty.json \
  "$out"/round-*/melodarc-pty-no-ctty.json "$out"/round-*/melodarc-socket.json

# The directories read: one traced start on the pseudo-terminal (DOOR.SYS, written back
# at the hang-up), its caller on fd 0 and 1.
if command -v strace > /dev/null; then
  rm -rf "$out/trace" && mkdir -p "$out/trace"
  run --label melodarc-traced --cwd "$node" --prompt 'another one' --quit 'n' "${pre[@]}" \
    --idle 1 --keys 5 --key-chars abc --startup-runs 0 --hangup-runs 1 \
    --json "$out/trace/report.json" \
    -- strace -ff -qq -o "$out/trace/melodarc" -e trace=openat,getdents64,read,write \
    "$door" "$node/pty.cfg" /FD '*100' > /dev/null
  echo "directories read per start (strace; the main run, then the hang-up run):"
  /usr/bin/python3 "$repo/bench/count_listings.py" "$out"/trace/melodarc.*
else
  echo "strace not installed: directories read not counted" >&2
fi
