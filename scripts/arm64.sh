#!/usr/bin/env bash
# The program for arm64 (a Raspberry Pi 3, 4, 5 or 400 on a 64-bit OS), built on this
# machine with Debian's aarch64 cross compiler: its unit tests run under qemu-user, then
# a whole call and a local call of the end-to-end tests against that build under qemu,
# then the arm64 Debian package (scripts/package.sh --arch arm64, lintian clean) and its
# program checked as the amd64 one is (tests/package). The build is in build-arm64/.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
add_arm64
install_missing "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}" "${ARM64_PACKAGES[@]}"
qemu=/usr/bin/qemu-aarch64-static
jobs=$(( $(nproc) < 4 ? $(nproc) : 4 ))

# No aarch64-linux-gnu-pkg-config on a stock Debian: the machine's own reads the arm64
# .pc files.
export PKG_CONFIG_LIBDIR=/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig
cmake -S . -B build-arm64 -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMELODARC_TESTS=ON \
  -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=aarch64 \
  -DCMAKE_CXX_COMPILER=aarch64-linux-gnu-g++ -DCMAKE_LIBRARY_ARCHITECTURE=aarch64-linux-gnu \
  -DPKG_CONFIG_EXECUTABLE=/usr/bin/pkg-config -DCMAKE_CROSSCOMPILING_EMULATOR="$qemu"
cmake --build build-arm64 -j "$jobs"
readelf -h build-arm64/melodarc | grep -q 'Machine: *AArch64'
ctest --test-dir build-arm64 --output-on-failure --no-tests=error -j "$jobs"

# The end-to-end harness starts MELODARC_BIN: here qemu running the arm64 program, with
# the arm64 build of the fake clock's library.
runner="$PWD/build-arm64/melodarc-qemu"
printf '#!/bin/sh\nexec %s %s "$@"\n' "$qemu" "$PWD/build-arm64/melodarc" > "$runner"
chmod +x "$runner"
MELODARC_BIN="$runner" MELODARC_FAKETIME_LIB=/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1 \
  /usr/bin/python3 -m pytest tests/e2e/test_game.py -q -p no:cacheprovider \
  -k "test_whole_game_start_100_win_10_then_20 or test_local_call_plays_the_tune"

deb=$(scripts/package.sh --arch arm64)
MELODARC_DEBS="$deb" /usr/bin/python3 -m pytest tests/package -q -p no:cacheprovider \
  -k test_the_package_holds
