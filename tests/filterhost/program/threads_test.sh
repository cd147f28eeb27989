#!/usr/bin/env bash
# --threads: the same bytes, in the same order, for any number of workers.
# Usage: threads_test.sh [EMULATOR] FILTERHOST
# shellcheck source=../../support/test_lib.sh
source "${TEST_LIB:-$(dirname "$0")/../../support/test_lib.sh}"
if ((${#threads[@]})); then echo "skipped: threads crash wine on qemu"; exit 77; fi

# Frames that differ, so a frame out of place or run twice shows.
frames 13 64 48 > in.bgra
for n in 1 2 3 5; do
  run -p tonvista -c "Config(10, 10, 80, 0, 0, 5, 0, -5)" -p "$STAMP_PLUGIN" --size 64x48 --threads "$n" - - \
    < in.bgra > "out$n.bgra" 2>/dev/null
  check "threads $n status" test $? -eq 0
done
for n in 2 3 5; do check "threads $n same bytes as 1" cmp -s out1.bgra "out$n.bgra"; done
# --compare keeps the input of its frame while the others reuse theirs.
for n in 1 3; do
  run -p tonvista --size 64x48 --threads "$n" --compare "cmp$n.png" --compare-frame 7 in.bgra "cmpout$n.bgra" 2>/dev/null
done
check "compare with threads" cmp -s cmp1.png cmp3.png
check "compare output with threads" cmp -s cmpout1.bgra cmpout3.bgra
check "frames in order" test "$(stamps out3.bgra 64 48)" = "0 1 2 3 4 5 6 7 8 9 10 11 12"
# A slow filter on several workers, from a pipe (no frame count known beforehand).
cat in.bgra | run -p "$STAMP_PLUGIN" -c "Config(20)" --size 64x48 --threads 4 --frames 2-9 - - > slow.bgra 2>/dev/null
check "slow filter in order" test "$(stamps slow.bgra 64 48)" = "2 3 4 5 6 7 8 9"
# Every third frame slow: the others finish early and wait their turn, in order.
for n in 1 2 3; do
  run -p "$STAMP_PLUGIN" -c "Config(30, 3)" --size 64x48 --threads "$n" in.bgra "uneven$n.bgra" 2>/dev/null
done
check "uneven frames in order" test "$(stamps uneven2.bgra 64 48)" = "0 1 2 3 4 5 6 7 8 9 10 11 12"
check "uneven frames same bytes" cmp -s uneven1.bgra uneven2.bgra
check "uneven frames same bytes, 3 threads" cmp -s uneven1.bgra uneven3.bgra
# A failing frame stops the run with the same message whatever the thread count.
head -c $((64 * 48 * 4 * 5 + 100)) in.bgra | run -p tonvista --size 64x48 --threads 3 - cut.bgra 2>err.txt >/dev/null
check "incomplete frame with threads" grep -q 'incomplete frame at the end of the input' err.txt
check "no output after a failure with threads" test -z "$(ls cut.bgra* 2>/dev/null)"
# From a file, workers read their frames by position: the same frames, the same messages.
run -p "$STAMP_PLUGIN" -c "Config(5, 3)" --size 64x48 --threads 3 --frames 2-9 in.bgra - > fileslice.bgra 2>/dev/null
check "file read by position, --frames" test "$(stamps fileslice.bgra 64 48)" = "2 3 4 5 6 7 8 9"
check "file read by position, same bytes" cmp -s slow.bgra fileslice.bgra
head -c $((64 * 48 * 4 * 5 + 100)) in.bgra > cut_in.bgra
run -p "$STAMP_PLUGIN" --size 64x48 --threads 3 cut_in.bgra - >partial_file.bgra 2>err.txt
check "incomplete frame of a file with threads exits 1" test $? -eq 1
check "incomplete frame of a file names it" grep -q 'cut_in.bgra: incomplete frame at the end of the input' err.txt
check "frames of a file before the failure written" test "$(stamps partial_file.bgra 64 48)" = "0 1 2 3 4"
# To a stream, every frame before the failing one has gone out, in order, and none after.
head -c $((64 * 48 * 4 * 5 + 100)) in.bgra | run -p "$STAMP_PLUGIN" --size 64x48 --threads 3 - - >partial.bgra 2>/dev/null
check "failure with threads exits 1" test $? -eq 1
check "frames before the failure written" test "$(stamps partial.bgra 64 48)" = "0 1 2 3 4"

finish
