#!/usr/bin/env bash
# Builds TARGETs of BUILD_DIR showing one line, not the compiler's output; on a failure the
# output is shown, so the compiler's message is there to read.
# Usage: quiet_build.sh BUILD_DIR [TARGET...]
set -uo pipefail
build=$1; shift
targets=()
if (($#)); then targets=(--target "$@"); fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! cmake --build "$build" -j"$(nproc)" "${targets[@]}" >"$log" 2>&1; then
  # The compiler's messages (and the lines around them), not the progress lines.
  grep -v '^\[ *[0-9]*%\]' "$log" | tail -n 200 >&2
  echo "build of $build failed (output above)" >&2
  exit 1
fi
