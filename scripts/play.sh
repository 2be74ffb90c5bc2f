#!/usr/bin/env bash
# Builds Melodarc and starts a local game in this terminal, with the song pack and
# the title screens, in build/play/ (MODUSER.DAT and KARVEL.ERR land there).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
install_missing "${BUILD_PACKAGES[@]}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMELODARC_TESTS=OFF >/dev/null
cmake --build build
mkdir -p build/play
cp -n build/music.dat build/play/music.dat 2>/dev/null || true
cp data/ansi.mus data/ascii.mus build/play/ 2>/dev/null || true
cd build/play
exec ../melodarc LOCAL "*${CREDITS:-100}"
