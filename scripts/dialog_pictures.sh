#!/usr/bin/env bash
# Saves a picture of every plug-in's settings dialog: builds the Windows plug-ins,
# opens each dialog under wine on a virtual display, copies its pixels from the
# screen and writes out/dialogs/<Deliverable>.png (or the folder given).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-out/dialogs}
scripts/setup.sh
cmake -S . -B build-win32 -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake \
  -DFILTERS_BENCH=OFF >/dev/null
scripts/quiet_build.sh build-win32 dialog_picture programs

export WINEDEBUG=-all
# A prefix of its own, in which wine draws the window frames itself (there is no window manager).
export WINEPREFIX=${DIALOG_PICTURES_PREFIX:-$HOME/.wine-dialog-pictures}
# A server left from an earlier run would keep wine's desktop on that run's display.
wineserver -k >/dev/null 2>&1 || true
source scripts/virtual_display.sh
start_virtual_display
trap 'wineserver -k >/dev/null 2>&1 || true; stop_virtual_display' EXIT
# Output to files: wine's services, started by the first program, keep inherited pipes open.
log=$(mktemp)
for value in Managed Decorated; do
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v "$value" /d N /f >"$log" 2>&1 </dev/null
done

mkdir -p "$out"
status=0
for plugin in build-win32/plugins/*.vdf; do
  name=$(basename "$plugin" .vdf)
  # Calmora's texts are Russian: shown in code page 1251, as on its users' Windows.
  locale=()
  [ "$name" = Calmora ] && locale=(env LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8)
  if timeout 300 "${locale[@]}" wine build-win32/dialog_picture.exe "$plugin" "$out/$name.png" >"$log" 2>&1 </dev/null; then
    echo "$out/$name.png"
  else
    echo "dialog_pictures: no picture of $name: $(grep -v '^qemu' "$log" | tail -1)" >&2
    status=1
  fi
done
# A dialog beside its live preview, as filterhost.exe --configure shows it: Tonvista on a
# dull, dark test picture, its levels stretched and its colour warmed.
frame=$(mktemp --suffix=.png)
if ffmpeg -v error -y -f lavfi -i "testsrc2=size=300x366" -vf "eq=contrast=0.5:brightness=-0.15:saturation=0.6" -frames:v 1 "$frame" </dev/null &&
   timeout 300 wine build-win32/dialog_picture.exe build-win32/plugins/Tonvista.vdf "$out/Tonvista-preview.png" \
     --preview "$frame" "Config(10, 10, 80, 0, 0, 25, 0, -15)" >"$log" 2>&1 </dev/null; then
  echo "$out/Tonvista-preview.png"
else
  echo "dialog_pictures: no picture of Tonvista with its preview: $(grep -v '^qemu' "$log" | tail -1)" >&2
  status=1
fi
rm -f "$log" "$frame"
exit "$status"
