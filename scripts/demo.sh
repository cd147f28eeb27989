#!/usr/bin/env bash
# The demo: a generated sample clip (noisy, low contrast, a colour cast, straight edges,
# three seconds) goes through every plug-in that is built, and through one chain. Each
# result lands in OUT as a video and a before/after picture, with one summary line.
# Usage: demo.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$1 out=$2
host=$build/filterhost
mkdir -p "$out"
sample=$out/sample.mkv
ffmpeg -v error -f lavfi -i "testsrc2=size=640x360:rate=25:duration=3,drawgrid=w=80:h=72:t=2:c=white@0.6,eq=contrast=0.45:brightness=0.1:saturation=0.7,colorbalance=rs=0.15:bs=-0.1,noise=alls=14:allf=t" \
  -c:v ffv1 -pix_fmt bgra -y "$sample"
echo "sample: $sample (640x360, 75 frames; lossless)"

# demo NAME -p PLUGIN [-c LINE] [-p PLUGIN [-c LINE]]...: skipped when a plug-in is not built.
demo() {
  local name=$1; shift
  if ! "$host" "$@" --print-config >/dev/null 2>&1; then
    echo "$name: skipped (plug-in not built)"
    return 0
  fi
  local what summary
  what=$("$host" "$@" --print-config | cut -f1 | paste -sd '>' | sed 's/>/ -> /g')
  summary=$("$host" "$@" -y --compare "$out/$name-before-after.png" --compare-frame 40 "$sample" "$out/$name.mp4" 2>&1 >/dev/null | tail -1)
  echo "$name: $what: ${summary#filterhost: } -> $out/$name.mp4, $out/$name-before-after.png"
}

demo tonvista -p tonvista
demo calmora -p calmora -c "Config(3, 1, 0)"
# Tetrafold: straighten a tilted quadrilateral of the picture onto the whole frame.
demo tetrafold -p zudevararirer -c 'Config(1,1,1,0x000000,"67 567 40 600 310 340 20 47 0 639 0 639 359 359 0 0")'
# Rireda: zoom from 100 % to 150 % and turn by 10 degrees over the clip.
demo rireda -p motion -c "Config(640,360,0,0,0,0,0,74,100000,150000,0,10000,2)"
# A chain: remove the noise first, then stretch the levels.
demo chain -p calmora -c "Config(3, 1, 0)" -p tonvista
