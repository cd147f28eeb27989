#!/usr/bin/env bash
# Instructions each vector kernel executes on the same input in the native (x86-64)
# and the Windows (32-bit) build. Times under wine on qemu's emulation say nothing
# about a real processor; instruction counts do. Natively, valgrind's callgrind counts
# the instructions in the functions of the kernel's object file. For the Windows
# program, qemu logs every translated block (in_asm) and every block run (exec, block
# chaining off) within the kernel object's code (its range from the linker map).
# Usage: count.sh NATIVE_BUILD WIN32_BUILD   (Release builds; needs valgrind and wine)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
native=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WINEDEBUG=-all

libraries=(filters/calmora/libcalmora_smoothing.a filters/rireda/librireda_core.a frame_scaler/libframe_scaler.a
           filters/tetrafold/libtetrafold_core.a filters/tonvista/libtonvista_levels.a)
definitions=(-DFILTERS_HAVE_SSE2=1 -DFILTERS_HAVE_AVX2=1)
g++ -O2 -std=c++20 -I"$root" "${definitions[@]}" "$here/kernel_run.cpp" -o "$work/kernel_run" \
  "${libraries[@]/#/$native/}"
i686-w64-mingw32-g++-posix -O2 -std=c++20 -msse2 -mfpmath=sse -mstackrealign -I"$root" "${definitions[@]}" \
  "$here/kernel_run.cpp" -o "$work/kernel_run.exe" -static -Wl,-Map,"$work/kernel_run.map" \
  "${libraries[@]/#/$windows/}"

# object_of KERNEL SET: the kernel's object file, relative to a build directory, without suffix.
object_of() {
  case $1 in
    calmora) echo "filters/calmora/CMakeFiles/calmora_smoothing.dir/smoothing_$2.cpp" ;;
    rotation) echo "filters/rireda/CMakeFiles/rireda_core.dir/rotation_$2.cpp" ;;
    points | ramps) echo "filters/tonvista/CMakeFiles/tonvista_levels.dir/levels_$2.cpp" ;;
    nearest | bilinear) echo "filters/tetrafold/CMakeFiles/tetrafold_core.dir/render_kernels_$2.cpp" ;;
    *) echo "frame_scaler/CMakeFiles/frame_scaler.dir/pass_kernels_$2.cpp" ;;
  esac
}

# native_count KERNEL SET: prints the checksum and the instruction count.
native_count() {
  local object
  object=$native/$(object_of "$1" "$2").o
  nm -C --defined-only "$object" | sed -nE 's/^[0-9a-f]+ [tTwW] //p' > "$work/functions"
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind" "$work/kernel_run" "$1" "$2" \
    > "$work/checksum" 2>/dev/null
  # Without debug information callgrind_annotate names a function "???:name [file]".
  callgrind_annotate --threshold=100 "$work/callgrind" 2>/dev/null |
    awk -v list="$work/functions" -v checksum="$(cat "$work/checksum")" '
      BEGIN { while ((getline name < list) > 0) wanted[name] = 1 }
      match($0, /\?\?\?:.* \[/) {
        name = substr($0, RSTART + 4, RLENGTH - 6); count = $1; gsub(/,/, "", count)
        if (name in wanted) total += count
      }
      END { printf "%s %d\n", checksum, total }'
}

# windows_count KERNEL SET: prints the checksum and the instruction count.
windows_count() {
  local object start size
  object=$(basename "$(object_of "$1" "$2")").obj
  read -r start size < <(awk -v object="($object)" '$1 == ".text" && index($4, object) { print $2, $3; exit }' \
    "$work/kernel_run.map")
  rm -f "$work"/qemu.*
  QEMU_LOG=in_asm,exec,nochain QEMU_DFILTER="$start+$size" QEMU_LOG_FILENAME="$work/qemu.%d" \
    wine "$work/kernel_run.exe" "$1" "$2" > "$work/checksum" 2>/dev/null
  # Wine's helper processes log little or nothing: the program's log is the largest.
  # A block's instructions are the lines after its "IN:" header; a run is a "Trace" line
  # naming the block's address (the second field in brackets).
  awk -v checksum="$(tr -d '\r' < "$work/checksum")" '
    /^IN:/ { block = ""; next }
    /^0x[0-9a-f]+:/ { if (block == "") block = substr($1, 3, length($1) - 3); size[block]++; next }
    /^Trace / { split($0, field, "/"); runs[field[2]]++ }
    END { for (b in runs) total += runs[b] * size[b]; printf "%s %d\n", checksum, total }' \
    "$(ls -S "$work"/qemu.* | head -1)"
}

printf '%-11s %-5s %12s %12s %8s\n' kernel set x86-64 i686 i686/x64
for set in sse2 avx2; do
  kernels=(calmora rotation horizontal vertical points nearest bilinear)
  [ "$set" = avx2 ] && kernels+=(ramps)  # the ramp arithmetic is AVX2's alone
  for kernel in "${kernels[@]}"; do
    read -r nativeSum nativeCount < <(native_count "$kernel" "$set")
    read -r windowsSum windowsCount < <(windows_count "$kernel" "$set")
    if [ "$nativeSum" != "$windowsSum" ]; then
      echo "count.sh: $kernel $set: the builds computed different bytes ($nativeSum, $windowsSum)" >&2
      exit 1
    fi
    awk -v k="$kernel" -v s="$set" -v n="$nativeCount" -v w="$windowsCount" \
      'BEGIN { printf "%-11s %-5s %12d %12d %8.2f\n", k, s, n, w, w / n }'
  done
done
