#!/usr/bin/env bash
# The pictures of the Tetrafold manual, made by our own filterhost from a test picture.
# Usage: manual_pictures.sh OUT_DIR [EMULATOR] FILTERHOST   (the emulator runs a Windows build)
set -euo pipefail
out=$1; shift
host=("$@")
mkdir -p "$out"
cd "$out"
# A grid over colour bars: straight lines show what each mapping does to them.
ffmpeg -v error -f lavfi -i "testsrc2=size=320x240:rate=1,drawgrid=w=32:h=24:t=2:c=white@0.8" -frames:v 1 -y source.png

# tetrafold NAME INTERPOLATION TRANSFORM CROPPING FILL CORNERS
# Wine on qemu's user emulation now and then loses or hangs a process: up to three tries.
tetrafold() {
  local try
  for try in 1 2 3; do
    timeout 150 "${host[@]}" --quiet -y --threads 1 -p Zudevararirer -c "Config($2, $3, $4, $5, \"$6\")" \
      source.png "$1.png" && return 0
    echo "manual_pictures: $1.png failed (try $try of 3)" >&2
  done
  return 1
}
# The whole frame onto a smaller, irregular quadrilateral (corners in the save order): the
# three mappings differ only where the output is not a rectangle.
smaller="0 319 0 319 239 239 0 0 30 300 60 280 220 200 40 20"
tetrafold projective 1 1 1 0x000000 "$smaller"
tetrafold biquadratic 1 0 1 0x000000 "$smaller"
tetrafold strange 1 2 1 0x000000 "$smaller"
# The middle of the frame onto the same quadrilateral, with and without cropping: without it
# the picture around the input quadrilateral shows around the output one.
middle="80 240 80 240 180 180 60 60 30 300 60 280 220 200 40 20"
tetrafold cropping 1 1 1 0x3060c0 "$middle"
tetrafold no-cropping 1 1 0 0x3060c0 "$middle"
