#!/usr/bin/env bash
# The demo: a generated sample picture (low contrast, colour cast, edges and noise)
# goes through each plug-in; before, after and side-by-side PNGs land in OUT.
# Usage: demo.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$1 out=$2
mkdir -p "$out"
sample=$out/sample.png
ffmpeg -v error -f lavfi -i "testsrc2=size=640x360,eq=contrast=0.4:brightness=0.12:saturation=0.7,colorbalance=rs=0.2:bs=-0.15,noise=alls=10:allf=t" \
  -frames:v 1 -y "$sample"

# demo NAME PLUGIN [CONFIG LINE]
demo() {
  local name=$1 plugin=$2 line=${3:-}
  [ -n "$("$build/filterhost" -p "$plugin" --print-config 2>/dev/null)" ] || return 0
  local args=(-p "$plugin")
  [ -n "$line" ] && args+=(-c "$line")
  "$build/filterhost" "${args[@]}" "$sample" "$out/$name.png"
  ffmpeg -v error -i "$sample" -i "$out/$name.png" -filter_complex "[0][1]scale2ref[a][b];[a][b]hstack" \
    -y "$out/$name-before-after.png"
  echo "$name: $("$build/filterhost" "${args[@]}" --print-config | cut -f1) -> $out/$name-before-after.png"
}

demo tonvista tonvista
demo calmora calmora "Config(4, 2, 1)"
demo tetrafold zudevararirer
demo rireda motion
