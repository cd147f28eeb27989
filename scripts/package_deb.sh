#!/usr/bin/env bash
# Builds filterhost and the native plug-ins and packs dist/filterhost_<version>_amd64.deb
# (install it with: apt install ./dist/filterhost_<version>_amd64.deb).
# Usage: scripts/package_deb.sh [BUILD_DIR]   (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
scripts/setup.sh
echo "== configuring $build" >&2
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
echo "== building and packing" >&2
scripts/quiet_build.sh "$build" deb
ls dist/filterhost_*.deb
