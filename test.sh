#!/usr/bin/env bash
# Installs what is missing, builds the native, sanitizer and 32-bit Windows builds,
# and runs every test of all three (the Windows tests under wine).
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFILTERS_SANITIZE=ON -DFILTERS_BENCH=OFF >/dev/null
cmake -S . -B build-win32 -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake \
  -DFILTERS_BENCH=OFF >/dev/null
for dir in build build-asan build-win32; do
  echo "== building $dir" >&2
  cmake --build "$dir" -j"$jobs"
done

# The Windows tests run in a wine prefix of their own (unless WINEPREFIX names one).
export WINEDEBUG=-all
if [ -z "${WINEPREFIX:-}" ]; then
  export WINEPREFIX=$PWD/build-win32/wine-prefix
  trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
fi
# Make the prefix before any test, with no pipe of ours open: the service processes wine
# starts then keep running, and one that inherited a test's output pipe would keep ctest
# waiting on that test until its timeout. Wine's Mono and Gecko installers are left out
# (nothing here needs them, and with no display they can wait forever).
make_prefix() { WINEDLLOVERRIDES="mscoree,mshtml=" timeout 300 wine wineboot -i </dev/null >/dev/null 2>&1; }
if ! make_prefix; then
  echo "test: wineboot did not finish; once more" >&2
  wineserver -k >/dev/null 2>&1 || true
  make_prefix || echo "test: wineboot did not finish" >&2
fi
# One persistent wineserver lets each test process start quickly (where wine's services
# keep one running, this finds it there and does nothing).
wineserver -p >/dev/null 2>&1 || true

passed=0 failed=0
for dir in build build-asan build-win32; do
  echo "== testing $dir" >&2
  log=$(mktemp)
  status=0
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" 2>&1 | tee "$log" || status=1
  summary=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -1)
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"${summary:-out of 0}")
  bad=$(sed -E 's/.*passed, ([0-9]+) tests failed.*/\1/' <<<"${summary:-passed, 0 tests failed}")
  if [ "$bad" -gt 0 ] && [ "$dir" = build-win32 ] && [ -e /proc/sys/fs/binfmt_misc/qemu-i386 ]; then
    # Wine on qemu's user emulation (kernels without 32-bit support) now and then loses a
    # process or its output. Failed Windows tests run once more; only a second failure counts.
    echo "== running the $bad failed Windows test(s) once more (wine on qemu emulation)" >&2
    status=0
    ctest --test-dir "$dir" --output-on-failure --rerun-failed 2>&1 | tee "$log" || status=1
    summary=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -1)
    bad=$(sed -E 's/.*passed, ([0-9]+) tests failed.*/\1/' <<<"${summary:-passed, 0 tests failed}")
  fi
  passed=$((passed + total - bad))
  failed=$((failed + bad))
  # A run that failed without a failing test (a crash of ctest itself, no tests) counts too.
  if [ "$status" -ne 0 ] && [ "$bad" -eq 0 ]; then failed=$((failed + 1)); fi
  rm -f "$log"
done

echo "== the same bytes from both builds" >&2
if scripts/cross_check.sh build build-win32; then passed=$((passed + 1)); else failed=$((failed + 1)); fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
