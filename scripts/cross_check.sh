#!/usr/bin/env bash
# Runs the same random raw frames through the native and the Windows filterhost
# (under wine) for every case in scripts/cross_check_cases.txt and requires
# identical bytes. Usage: cross_check.sh NATIVE_BUILD WIN32_BUILD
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
  "$native" "${args[@]}" --size "$size" --first-frame 7 - - < "$work/in.bgra" > "$work/native.bgra"
  # One worker: a second thread crashes wine where it runs on qemu (the bytes are the same for any count).
  wine "$windows" "${args[@]}" --size "$size" --first-frame 7 --threads 1 - - < "$work/in.bgra" > "$work/windows.bgra"
  cases=$((cases + 1))
  if ! cmp -s "$work/native.bgra" "$work/windows.bgra"; then
    echo "cross check: $plugin $size ${line:-(defaults)}: the builds differ" >&2
    failures=$((failures + 1))
  fi
done < <(for plugin in "$(dirname "$native")"/plugins/*; do
           name=$(basename "$plugin"); name=${name%.*}
           grep -i "^$name|" "$here/cross_check_cases.txt" || true
         done)
echo "cross check: $cases cases, $failures differ" >&2
[ "$failures" -eq 0 ]
