#!/usr/bin/env bash
# Installs what the build and the tests need, then builds and runs every test: the
# unit tests, the same under AddressSanitizer and UndefinedBehaviorSanitizer, a short
# run of every fuzz target, the end-to-end tests against build/melodarc, the Debian
# package through its install, upgrade and purge, and the arm64 build under qemu.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
add_arm64
install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}" \
  "${ARM64_PACKAGES[@]}"
jobs=$(nproc)
shopt -s nullglob

echo "== source format (.clang-format)"
# Every C++ source as clang-format writes it; the names of the files that differ, and a
# failed run, otherwise.
unformatted=$(git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run 2>&1 | grep -o '^[^:]*\.\(cpp\|h\)' | sort -u || true)
if [ -n "$unformatted" ]; then
  echo "these files differ from .clang-format (clang-format -i them):"
  echo "$unformatted"
  exit 1
fi

echo "== build and unit tests"
# The tests switched on whatever the build directory holds (play.sh configures it
# without them), and a run in which no unit test runs is a failure.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMELODARC_TESTS=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure --no-tests=error -j "$jobs"

echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMELODARC_SANITIZE=ON -DMELODARC_TESTS=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure --no-tests=error -j "$jobs"

echo "== fuzz targets, a short run each"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMELODARC_FUZZ=ON -DMELODARC_TESTS=OFF
cmake --build build-fuzz -j "$jobs"
for target in fuzz/*.cpp; do
  name=$(basename "$target" .cpp)
  corpus="build-fuzz/corpus-$name"
  mkdir -p "$corpus"
  [ -d "fuzz/seeds/$name" ] && cp -n fuzz/seeds/"$name"/* "$corpus"/ 2>/dev/null || true
  echo "-- $name"
  "build-fuzz/$name" -max_total_time="${FUZZ_SECONDS:-15}" -timeout=5 -rss_limit_mb=2048 \
    -print_final_stats=0 "$corpus" 2>&1 | tail -n 3
  test "${PIPESTATUS[0]}" -eq 0
done

echo "== end-to-end tests"
# A test that fails fails the run: none is run again.
set +e
/usr/bin/python3 -m pytest tests/e2e -q -p no:cacheprovider
status=$?
set -e
if [ "$status" -ne 0 ]; then
  [ "$status" -eq 5 ] && echo "no end-to-end tests were collected"
  exit "$status"
fi

echo "== Debian package"
scripts/package_test.sh

echo "== arm64"
scripts/arm64.sh
