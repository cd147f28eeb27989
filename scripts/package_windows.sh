#!/usr/bin/env bash
# Builds the Windows plug-ins and filterhost.exe, 32-bit and 64-bit, and packs
# dist/filters-<version>-win32.zip: plugins/ (the four .vdf, Tonvista.txt, the Tetrafold
# manual) and filterhost.exe with README.txt, and the same for 64-bit hosts in 64-bit/.
# The manual's pictures are made by the built filterhost.exe under wine.
# Usage: scripts/package_windows.sh [BUILD_DIR]   (default build-win32; the 64-bit one is build-win64)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-win32}
scripts/setup.sh
echo "== configuring $build" >&2
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake \
  -DFILTERS_BENCH=OFF >/dev/null
cmake -S . -B build-win64 -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake \
  -DFILTERS_BENCH=OFF >/dev/null
echo "== building and packing" >&2
export WINEDEBUG=-all
scripts/quiet_build.sh build-win64 programs
scripts/quiet_build.sh "$build" windows_zip
ls dist/filters-*-win32.zip
