#!/usr/bin/env bash
# Installs what is missing, builds filterhost and the plug-ins, then either runs
# filterhost with the given arguments, or (no arguments) the demo on a built-in
# sample: results land in out/. `./run.sh --dialogs` saves pictures of the plug-ins'
# settings dialogs (the Windows build under wine) in out/dialogs/.
set -euo pipefail
cd "$(dirname "$0")"
if [ "${1:-}" = --dialogs ]; then
  exec scripts/dialog_pictures.sh out/dialogs
fi
scripts/setup.sh
echo "== building filterhost and the plug-ins" >&2
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
scripts/quiet_build.sh build programs
if (($#)); then
  exec build/filterhost "$@"
fi
exec scripts/demo.sh build out
