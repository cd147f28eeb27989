#!/usr/bin/env bash
# Runs the same random raw frames through the native and the Windows filterhost
# (under wine) for every case in scripts/cross_check_cases.txt and requires
# identical bytes. The Windows program runs its best path (AVX2 where the processor
# has it); the native one runs the reference, the AVX2 path and its own best path
# (AVX-512 where there is one), each of which must give the Windows bytes.
# Usage: cross_check.sh NATIVE_BUILD WINDOWS_BUILD   (WINE: the wine to run it with, e.g. 64-bit wine)
set -euo pipefail
native=$(cd "$1" && pwd)/filterhost
windows=$(cd "$2" && pwd)/filterhost.exe
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WINEDEBUG=-all

failures=0 cases=0
while IFS='|' read -r plugin size line; do
  [[ -z "$plugin" || "$plugin" == \#* ]] && continue
  [ -e "$(dirname "$native")/plugins/" ] || continue
  width=${size%x*} height=${size#*x}
  head -c $((width * height * 4 * 3)) /dev/urandom > "$work/in.bgra"
  args=(-p "$plugin")
  [ -n "$line" ] && args+=(-c "$line")
  # One worker: a second thread crashes wine where it runs on qemu (the bytes are the same for any count).
  env -u FILTERS_CPU "${WINE:-wine}" "$windows" "${args[@]}" --size "$size" --first-frame 7 --threads 1 - - \
    < "$work/in.bgra" > "$work/windows.bgra"
  for level in plain avx2 best; do
    if [ "$level" = best ]; then run=(env -u FILTERS_CPU); else run=(env FILTERS_CPU="$level"); fi
    "${run[@]}" "$native" "${args[@]}" --size "$size" --first-frame 7 - - < "$work/in.bgra" > "$work/native.bgra"
    cases=$((cases + 1))
    if ! cmp -s "$work/native.bgra" "$work/windows.bgra"; then
      echo "cross check: $plugin $size ${line:-(defaults)}: the native $level path and Windows differ" >&2
      failures=$((failures + 1))
    fi
  done
done < <(for plugin in "$(dirname "$native")"/plugins/*; do
           name=$(basename "$plugin"); name=${name%.*}
           grep -i "^$name|" "$here/cross_check_cases.txt" || true
         done)
echo "cross check: $cases comparisons, $failures differ" >&2
[ "$failures" -eq 0 ]
