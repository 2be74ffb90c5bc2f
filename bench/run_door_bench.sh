#!/usr/bin/env bash
# Measures the door as a remote caller sees it with the shared harness bench_door.py,
# side by side with the floor that no door can beat (a shell that prints the prompt and
# then cats), in one run: idle cost at a prompt, echo latency, ENTER to the next prompt
# on a socket, start-up, peak memory, and hang-up to exit; the door also for a caller
# sent UTF-8. Last, one traced run (strace)
# counts the directories the door reads at its start and on its way out.
#   bench/run_door_bench.sh [results-dir]
# BENCH_ROUNDS=N (default 3) runs the whole set N times, floor and door in turn within each round, and
# the table gives each figure's median over the rounds. BENCH_BEFORE=path/to/melodarc adds
# an earlier build of the door to every round, measured the same way; MELODARC_BIN names
# the build measured (default build/melodarc).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
harness=${BENCH_DOOR:-$repo/../shared/bench/bench_door.py}
out=${1:-$repo/build/bench}
idle=${BENCH_IDLE:-20}
rounds=${BENCH_ROUNDS:-3}
before=${BENCH_BEFORE:-}
door=${MELODARC_BIN:-$repo/build/melodarc}
mkdir -p "$out"
[ -x "$door" ] || cmake --build "$repo/build"
# The harness answers no terminal probe: the door would ask such a caller whether it heard
# the first tune. The board's setting sends every tune as today, so the prompts stay.
export KARVEL_MUSIC=always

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

door_runs() {  # label binary round-dir
  local label=$1 bin=$2 dir=$3
  run --label "$label-pty" --cwd "$node" --prompt 'another one' --quit 'n' "${pre[@]}" \
    "${common[@]}" --json "$dir/$label-pty.json" \
    -- "$bin" "$node/pty.cfg" /FD '*100' > "$dir/$label-pty.txt"
  run --label "$label-pty-no-ctty" --no-ctty --cwd "$node" --prompt 'another one' --quit 'n' \
    "${pre[@]}" --idle 5 --keys 40 --startup-runs 2 --hangup-runs 5 --key-chars abcdefghijklm \
    --json "$dir/$label-pty-no-ctty.json" \
    -- "$bin" "$node/pty.cfg" /FD '*100' > "$dir/$label-pty-no-ctty.txt"
  run --label "$label-socket" --transport socket --cwd "$node" \
    --dropfile-template "$node/door32.tmpl" --dropfile "$node/DOOR32.SYS" \
    --prompt 'another one' --quit 'n' "${pre[@]}" "${common[@]}" \
    --json "$dir/$label-socket.json" \
    -- "$bin" "$node/socket.cfg" '*100' > "$dir/$label-socket.txt"
  # The same caller on a terminal that reads UTF-8 (the sysop's setting, as the harness
  # answers no probe): every byte to the caller goes through the CP437 translation.
  run --label "$label-utf8-pty" --env KARVEL_CHARSET=utf8 --cwd "$node" --prompt 'another one' \
    --quit 'n' "${pre[@]}" "${common[@]}" --json "$dir/$label-utf8-pty.json" \
    -- "$bin" "$node/pty.cfg" /FD '*100' > "$dir/$label-utf8-pty.txt"
  run --label "$label-utf8-socket" --env KARVEL_CHARSET=utf8 --transport socket --cwd "$node" \
    --dropfile-template "$node/door32.tmpl" --dropfile "$node/DOOR32.SYS" \
    --prompt 'another one' --quit 'n' "${pre[@]}" "${common[@]}" \
    --json "$dir/$label-utf8-socket.json" \
    -- "$bin" "$node/socket.cfg" '*100' > "$dir/$label-utf8-socket.txt"
}

reports=()
for round in $(seq 1 "$rounds"); do
  dir="$out/round$round"
  mkdir -p "$dir"
  # cat echoes but prints no new prompt: the floor erases its lines with backspaces.
  run --label floor --prompt 'Name: ' --line-end backspace "${common[@]}" --json "$dir/floor.json" \
    -- /bin/sh -c 'printf "Name: "; exec cat' > "$dir/floor.txt"
  run --label floor-socket --transport socket --prompt 'Name: ' --line-end backspace \
    "${common[@]}" \
    --json "$dir/floor-socket.json" \
    -- /bin/sh -c 'printf "Name: " >&{fd}; exec cat <&{fd} >&{fd}' > "$dir/floor-socket.txt"
  [ -n "$before" ] && door_runs before "$before" "$dir"
  door_runs melodarc "$door" "$dir"
  reports+=("$dir"/floor.json "$dir"/floor-socket.json)
  [ -n "$before" ] && reports+=("$dir"/before-pty.json "$dir"/before-pty-no-ctty.json \
    "$dir"/before-socket.json)
  reports+=("$dir"/melodarc-pty.json "$dir"/melodarc-pty-no-ctty.json "$dir"/melodarc-socket.json
    "$dir"/melodarc-utf8-pty.json "$dir"/melodarc-utf8-socket.json)
done

/usr/bin/python3 "$repo/bench/summarise.py" "${reports[@]}"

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
