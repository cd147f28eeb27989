#!/usr/bin/env bash
# Installs what is missing, builds the native, sanitizer, 32-bit and 64-bit Windows builds,
# and runs every test of all four (the Windows tests under 32-bit and 64-bit wine).
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh

jobs=$(nproc)
# Warnings in our own sources fail the test builds.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DFILTERS_WERROR=ON >/dev/null
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFILTERS_SANITIZE=ON -DFILTERS_BENCH=OFF \
  -DFILTERS_WERROR=ON >/dev/null
cmake -S . -B build-win32 -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake \
  -DFILTERS_BENCH=OFF -DFILTERS_WERROR=ON >/dev/null
cmake -S . -B build-win64 -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake \
  -DFILTERS_BENCH=OFF -DFILTERS_WERROR=ON >/dev/null
# ThreadSanitizer, for the tests that run frames in bands on several threads only.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFILTERS_TSAN=ON -DFILTERS_RUNNER=OFF \
  -DFILTERS_BENCH=OFF -DFILTERS_WERROR=ON >/dev/null
for dir in build build-asan build-win32 build-win64; do
  echo "== building $dir" >&2
  scripts/quiet_build.sh "$dir"
done
echo "== building build-tsan (the band tests)" >&2
scripts/quiet_build.sh build-tsan band_tests

# One persistent wineserver makes each Windows test process start quickly. The first
# test makes wine's prefix; the services wine then starts cannot hold a test's output
# open, since scripts/wine_run.sh gives the program files, not pipes.
export WINEDEBUG=-all
# A wine prefix of the tests' own. A server left from an earlier run would keep wine's
# desktop on that run's display, where no window can be made now: end it first.
export WINEPREFIX=${WINEPREFIX:-$HOME/.wine-filter-tests}
# The 64-bit build's prefix and server (scripts/wine64_run.sh): 32-bit wine's prefix cannot
# run 64-bit programs.
export WINE64_PREFIX=$WINEPREFIX-64
wineserver64() { WINEPREFIX=$WINE64_PREFIX /usr/lib/wine/wineserver64 "$@"; }
wineserver -k >/dev/null 2>&1 || true
wineserver64 -k >/dev/null 2>&1 || true
# The settings dialogs need an X server: a virtual one, for this run only.
source scripts/virtual_display.sh
start_virtual_display
wineserver -p >/dev/null 2>&1 &
wineserver64 -p >/dev/null 2>&1 &
trap 'wineserver -k >/dev/null 2>&1 || true; wineserver64 -k >/dev/null 2>&1 || true; stop_virtual_display' EXIT

# failed_in LOG: the failed count of ctest's summary in LOG (0 when it has none).
failed_in() {
  local summary
  summary=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$1" | tail -1)
  sed -E 's/.*passed, ([0-9]+) tests failed.*/\1/' <<<"${summary:-passed, 0 tests failed}"
}

passed=0 failed=0
for dir in build build-asan build-win32 build-win64; do
  echo "== testing $dir" >&2
  start=$SECONDS
  log=$(mktemp)
  status=0
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" 2>&1 | tee "$log" || status=1
  summary=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -1)
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"${summary:-out of 0}")
  bad=$(failed_in "$log")
  if [ "$bad" -gt 0 ] && [[ $dir == build-win* ]]; then
    # Wine now and then loses a process, its output or a window under a loaded machine (more
    # often on qemu's user emulation, where kernels lack 32-bit support). Failed Windows tests
    # run once more; only a second failure counts.
    echo "== running the $bad failed Windows test(s) once more (wine)" >&2
    # A crashed wine process (its desktop) can leave wine unable to make windows
    # until its server and the X display start again: the second run gets fresh ones.
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    wineserver64 -k >/dev/null 2>&1 || true
    wineserver64 -w >/dev/null 2>&1 || true
    stop_virtual_display
    start_virtual_display
    wineserver -p >/dev/null 2>&1 &
    wineserver64 -p >/dev/null 2>&1 &
    status=0
    ctest --test-dir "$dir" --output-on-failure --rerun-failed 2>&1 | tee "$log" || status=1
    bad=$(failed_in "$log")
  fi
  echo "== $dir: tests took $((SECONDS - start)) s" >&2
  passed=$((passed + total - bad))
  failed=$((failed + bad))
  # A run that failed without a failing test (a crash of ctest itself, no tests) counts too.
  if [ "$status" -ne 0 ] && [ "$bad" -eq 0 ]; then failed=$((failed + 1)); fi
  rm -f "$log"
done

echo "== testing build-tsan: bands of rows on several threads under ThreadSanitizer" >&2
start=$SECONDS
log=$(mktemp)
status=0
GTEST_FILTER='*Concurrent*' TSAN_OPTIONS=halt_on_error=1 \
  ctest --test-dir build-tsan -L bands --output-on-failure -j"$jobs" 2>&1 | tee "$log" || status=1
summary=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -1)
total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"${summary:-out of 0}")
bad=$(failed_in "$log")
if [ "$status" -ne 0 ] && [ "$bad" -eq 0 ]; then bad=1; fi
passed=$((passed + total - bad)) failed=$((failed + bad))
rm -f "$log"
echo "== build-tsan: tests took $((SECONDS - start)) s" >&2

echo "== the same bytes from the native and both Windows builds" >&2
# 32-bit wine on qemu cannot run a second thread: the 32-bit plug-ins keep each frame on one.
if FILTERS_THREADS=1 scripts/cross_check.sh build build-win32; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
if WINE=/usr/lib/wine/wine64 WINEPREFIX=$WINE64_PREFIX scripts/cross_check.sh build build-win64; then passed=$((passed + 1)); else failed=$((failed + 1)); fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
