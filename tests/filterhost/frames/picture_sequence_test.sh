#!/usr/bin/env bash
# Picture sequences in formats other than PNG (through ffmpeg), both ways: the first number
# found as for PNG sequences, the frames' count, names and sizes, the bytes where the format is
# lossless, and no file left behind by a failed run.
# Usage: picture_sequence_test.sh FILTERHOST
# shellcheck source=../../support/test_lib.sh
source "${TEST_LIB:-$(dirname "$0")/../../support/test_lib.sh}"
command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null || { echo "skipped: no ffmpeg"; exit 77; }

size() { ffprobe -v error -show_entries stream=width,height -of csv=p=0 "$1"; }

# Three 8x8 pictures, numbered from 1; the reference is what filterhost makes of them as PNG.
mkdir src ref
ffmpeg -v error -f lavfi -i "testsrc=size=8x8:rate=25" -frames:v 3 -pix_fmt rgb24 -start_number 1 -y 'src/f%04d.png'
run 'src/f%04d.png' 'ref/g%04d.png' 2>/dev/null

# extension, lossless (every byte back) or not
formats=("jpg lossy" "tif lossless" "bmp lossless" "ppm lossless" "gif lossy")
if ffmpeg -hide_banner -encoders 2>/dev/null | grep -q ' libwebp '; then formats+=("webp lossy"); else echo "note: no WebP encoder in this ffmpeg, .webp not tested"; fi
for format in "${formats[@]}"; do
  read -r ext kind <<<"$format"
  mkdir "$ext"
  codec=(); [ "$ext" = webp ] && codec=(-c:v libwebp)  # a picture each, not one animation
  ffmpeg -v error -i 'src/f%04d.png' "${codec[@]}" -f image2 -start_number 1 -y "$ext/f%04d.$ext"
  # In: numbered from 1, read to the last, as PNG.
  check "$ext in" test "$(status "$ext/f%04d.$ext" "$ext/in%04d.png")" -eq 0
  check "$ext in: names" test -e "$ext/in0000.png" -a -e "$ext/in0002.png" -a ! -e "$ext/in0003.png"
  # Out: numbered from 0, each its own 8x8 picture, nothing else in the folder.
  check "$ext out" test "$(status 'src/f%04d.png' "$ext/out%04d.$ext")" -eq 0
  check "$ext out: names" test "$(cd "$ext" && ls out*)" = "$(printf 'out%04d.%s\n' 0 "$ext" 1 "$ext" 2 "$ext")"
  for n in 0 1 2; do check "$ext out $n: size" test "$(size "$ext/out000$n.$ext")" = "8,8"; done
  if [ "$kind" = lossless ]; then
    run "$ext/out%04d.$ext" "$ext/back%04d.png" 2>/dev/null
    for n in 0 1 2; do
      check "$ext in $n: bytes" cmp -s "$ext/in000$n.png" "ref/g000$n.png"
      check "$ext round trip $n: bytes" cmp -s "$ext/back000$n.png" "ref/g000$n.png"
    done
  fi
done

# Frames from the middle: ffmpeg starts at the later number.
check "tif from frame 2" test "$(status --frames 2- 'tif/f%04d.tif' 'part%02d.png')" -eq 0
check "tif from frame 2: one frame" test -e part00.png -a ! -e part01.png
check "tif from frame 2: its bytes" cmp -s part00.png ref/g0002.png

# A colon and a later '%' in the name are the name's own (not a protocol, not a pattern).
mkdir odd
check "odd name out" test "$(status 'src/f%04d.png' 'odd/at 12:30 f%02d 100%.tif')" -eq 0
check "odd name back" test "$(status 'odd/at 12:30 f%02d 100%.tif' 'odd/g%04d.png')" -eq 0
check "odd name: bytes" cmp -s odd/g0002.png ref/g0002.png

# A name near the file system's limit (the temporary names are cut, ffmpeg's moved to them) and
# a frame name that is a link (written through) end as for one file.
long=$(printf 'n%.0s' {1..240})
mkdir limit
check "long names" test "$(status 'src/f%04d.png' "limit/$long%04d.bmp")" -eq 0
check "long names: only the frames" test "$(ls limit)" = "$(printf "$long%04d.bmp\n" 0 1 2)"
mkdir limit/real && ln -s real/target.bmp limit/x0001.bmp
check "link in a sequence" test "$(status -y 'src/f%04d.png' 'limit/x%04d.bmp')" -eq 0
check "link in a sequence: target written" cmp -s limit/real/target.bmp bmp/out0001.bmp
check "link in a sequence: still a link" test -L limit/x0001.bmp

# An existing sequence is replaced only with -y, and older frames after the new last one are named.
check "existing sequence kept" test "$(status 'src/f%04d.png' 'jpg/out%04d.jpg')" -eq 1
check "existing sequence: message" grep -q "^filterhost: jpg/out0000.jpg: already exists; give -y" err.txt
check "shorter sequence over it" test "$(status -y --frames 0-0 'src/f%04d.png' 'jpg/out%04d.jpg')" -eq 0
check "shorter sequence: warning" grep -q "^filterhost: warning: jpg/out%04d.jpg: 2 frames of an earlier sequence follow" err.txt
check "the input sequence is never an output" test "$(status -y 'tif/f%04d.tif' 'tif/f%04d.tif')" -eq 2

# Faults: exit status, one line naming the sequence, and no file left, temporary or not.
mkdir fail
check "failing encoder" test "$(status --encoder-args '-c:v no-such-codec' 'src/f%04d.png' 'fail/f%04d.jpg')" -eq 1
check "failing encoder: message" grep -q "^filterhost: fail/f%04d.jpg: ffmpeg failed while encoding (exit status [0-9]*): .*no-such-codec" err.txt
check "encoder that stops after one frame" test "$(status --encoder-args '-frames:v 1' 'src/f%04d.png' 'fail/f%04d.tif')" -eq 1
check "nothing left after failures" test -z "$(ls fail)"
cp tif/f0001.tif mixed0001.tif
ffmpeg -v error -f lavfi -i "testsrc=size=16x8" -frames:v 1 -update 1 -y mixed0002.tif
cp tif/f0003.tif mixed0003.tif
check "pictures of two sizes" test "$(status 'mixed%04d.tif' 'fail/m%04d.png')" -eq 1
check "pictures of two sizes: message" grep -q "^filterhost: mixed%04d.tif: the pictures are not all 8x8" err.txt
check "pictures of two sizes: nothing left" test -z "$(ls fail)"
check "unwritable folder" test "$(status 'src/f%04d.png' 'no-such-folder/f%04d.jpg')" -eq 1
check "unwritable folder: message" grep -q "^filterhost: no-such-folder/f0000.jpg: cannot create" err.txt
check "no such sequence" test "$(status 'none%04d.jpg' out.png)" -eq 1
check "no such sequence: message" grep -q "^filterhost: none%04d.jpg: no such JPG sequence (none of none0000.jpg to none0004.jpg exists)" err.txt
check "space-padded number" test "$(status 'src/f%04d.png' 'fail/f%4d.jpg')" -eq 2
check "space-padded number: message" grep -q "use %04d" err.txt

finish
