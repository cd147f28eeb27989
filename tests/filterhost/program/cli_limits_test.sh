#!/usr/bin/env bash
# filterhost against hostile inputs and options: sizes past its limits, chain files that are no
# chain files or name libraries by path, full disks and outputs that cannot all be put in place.
# Each is refused with one line on stderr, before a frame is made where the size tells it, and
# leaves no output, no temporary file and no earlier file cut short.
# Usage: cli_limits_test.sh [EMULATOR] FILTERHOST   (STAMP_PLUGIN, TEST_LIB from the build)
# shellcheck source=../../support/test_lib.sh
source "${TEST_LIB:-$(dirname "$0")/../../support/test_lib.sh}"

frames 1 40 25 > in.bgra
run -p tonvista --size 40x25 in.bgra in.png
nothing_left() { test -z "$(ls out* ./*tmp-* 2>/dev/null)"; }

# Sizes: each case is STATUS, the message's start, then the arguments. None may allocate its
# frames (several GiB each) nor crash in the PNG encoder.
cases=(
  "2|--size: expected a whole number from 1 to 16384|--size 32768x32768 --frames 0-0 in.bgra out.png"
  "1|out.png: the picture is 16384 x 16384 pixels, too large to write as PNG|--size 16384x16384 --frames 0-0 --alpha - out.png"
  "1|in.bgra: incomplete frame (the input holds 4000 bytes, a frame of 16384x16384 is 1073741824)|--size 16384x16384 in.bgra out.bgra"
  "1|Rireda: output size 40000x40000 is larger than filterhost handles|-p motion -c Config(40000,40000,0,0,0,0,0,100,100000,100000,0,0,2) in.png out.png"
  "1|Rireda: output size 2147483647x40|-p motion -c Config(2147483647,40,0,0,0,0,0,100,100000,100000,0,0,2) in.png out.png"
  "1|out.png: the picture is 16000 x 12000 pixels, too large to write as PNG|-p motion -c Config(16000,12000,0,0,0,0,0,100,100000,100000,0,0,2) in.png out.png"
)
for case in "${cases[@]}"; do
  IFS='|' read -r code message arguments <<<"$case"
  read -ra words <<<"$arguments"
  check "limit ($arguments): status" test "$(status "${words[@]}" < /dev/null)" -eq "$code"
  check "limit ($arguments): message" grep -qF "filterhost: $message" err.txt
  check "limit ($arguments): one line" test "$(wc -l < err.txt)" -eq 1
  check "limit ($arguments): nothing left" nothing_left
done

# Chain files: a bare plug-in name only, unless --chain-plugin-paths is given on the command line.
printf -- '-p "%s" -c "Config(0)"\n' "$STAMP_PLUGIN" > paths.chain
check "chain naming a path: status" test "$(status --chain paths.chain in.png out.png)" -eq 2
check "chain naming a path: message" grep -q "^filterhost: paths.chain: '.*' is not a plug-in name.*--chain-plugin-paths" err.txt
check "chain naming a path: nothing left" nothing_left
check "chain naming a path, allowed" test "$(status --chain paths.chain --chain-plugin-paths in.png out.png)" -eq 0
rm -f out.png
printf -- '-p tonvista -c "Config(1, 2,\0 3)"\n' > with-nul.chain
check "chain with a NUL: status" test "$(status --chain with-nul.chain in.png out.png)" -eq 2
check "chain with a NUL: message" grep -q "^filterhost: with-nul.chain:1: a NUL byte" err.txt
mkdir folder.chain
check "chain that is a folder: status" test "$(status --chain folder.chain in.png out.png)" -eq 1
check "chain that is a folder: message" grep -q "^filterhost: folder.chain: cannot read the chain file" err.txt
check "chain that is a folder: nothing left" nothing_left
{ for _ in $(seq 30000); do echo '# a comment line to fill the file up'; done; } > huge.chain
check "chain too large: status" test "$(status --chain huge.chain in.png out.png)" -eq 2
check "chain too large: message" grep -q "^filterhost: huge.chain: not a chain file (larger than 1048576 bytes)" err.txt

# Tetrafold's corner text read otherwise than written: one note, and the line still runs as before
# (saved lines load the same); text read as written gives none.
line=$(run -p Zudevararirer -c 'Config(1, 1, 1, 0, "1e3")' --size 40x25 --print-config 2>err.txt | tr -d '\r')
check "corner text note" grep -q "^filterhost: note: Tetrafold: the corner text \"1e3\" is not read as written: reading stops at 'e3'" err.txt
check "corner text note: one line" test "$(wc -l < err.txt)" -eq 1
check "corner text read as before" test "${line#*Config(}" = '1,1,1,0x000000,"1 39 0 39 24 24 0 0 0 39 0 39 24 24 0 0")'
run -p Zudevararirer -c "Config(${line#*Config(}" --size 40x25 --print-config > /dev/null 2>err.txt
check "saved corner text: no note" test ! -s err.txt

# A PNG sequence whose third name is taken by a folder: no frame appears, none is lost.
frames 5 40 25 > five.bgra
mkdir out0002.png
check "sequence blocked: status" test "$(status -p tonvista --size 40x25 five.bgra out%04d.png)" -eq 1
check "sequence blocked: message" grep -q "^filterhost: out0002.png: .*folder" err.txt
check "sequence blocked: no frame appears" test -z "$(ls out*.png | grep -v '^out0002.png$')"
rmdir out0002.png

# Failures that used to pass for success.
: > empty.bgra
if [ -n "${FAKE_FFMPEG:-}" ] && ! ((emulated)); then
  mkdir -p tools && cp "$FAKE_FFMPEG" tools/ffmpeg && cp "$FAKE_FFMPEG" tools/ffprobe
  check "no frame into a video: status" test "$(PATH="$PWD/tools:$PATH" status --size 40x25 empty.bgra out.fake)" -eq 1
  check "no frame into a video: message" grep -q "^filterhost: out.fake: no frame to write" err.txt
  check "no frame into a video: nothing left" nothing_left
  printf 'FAKEVIDEO 20000 2 1 25/1\n' > wide.fake
  check "video wider than the limit: status" test "$(PATH="$PWD/tools:$PATH" status wide.fake out.bgra)" -eq 1
  check "video wider than the limit: message" grep -q "^filterhost: wide.fake: the frames are 20000x2, larger than filterhost handles" err.txt
fi
if ! ((emulated)); then
  check "print-config onto a full disk" test "$(run -p tonvista --print-config 2>err.txt >/dev/full; echo $?)" -eq 1
  check "print-config onto a full disk: message" grep -q "^filterhost: stdout: write error" err.txt
  check "help onto a full disk" test "$(run --help 2>/dev/null >/dev/full; echo $?)" -eq 1
  check "progress onto a full disk" test "$(status -p tonvista --progress /dev/full in.png out.png)" -eq 1
  check "progress onto a full disk: message" grep -q "^filterhost: /dev/full: cannot write the progress file (No space left.*; the outputs are complete" err.txt
  rm -f out.png
  if command -v ffmpeg >/dev/null; then
    check "encoder sends the frames elsewhere" test "$(status -p tonvista in.png out.mkv --encoder-args "-f null")" -eq 1
    check "encoder sends the frames elsewhere: message" grep -q "^filterhost: out.mkv: ffmpeg wrote nothing" err.txt
    check "encoder sends the frames elsewhere: nothing left" nothing_left
  fi
  # --save-chain that runs out of room (a file size limit) keeps the earlier chain whole.
  run -p tonvista -c "Config(1, 2, 3, 4, 5, 6, 7, 8)" --save-chain saved.chain
  cp saved.chain before.chain
  long=()
  for _ in $(seq 40); do long+=(-p tonvista -c "Config(1, 2, 3, 4, 5, 6, 7, 8)"); done
  (trap '' XFSZ; ulimit -f 1; "${host[@]}" -y "${long[@]}" --save-chain saved.chain 2>err.txt)
  check "save-chain out of room: status" test $? -eq 1
  check "save-chain out of room: earlier chain whole" cmp -s saved.chain before.chain
  check "save-chain out of room: no temporary left" test -z "$(ls ./*tmp-* 2>/dev/null)"
fi

finish
