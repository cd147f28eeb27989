#!/usr/bin/env bash
# The plug-in through filterhost with FILTERS_THREADS 1, 2, 3 and 7: frames large enough to be
# cut into bands (Start builds the maps, Run renders them) give the same bytes as one thread.
# Usage: bands_cli_test.sh [EMULATOR] FILTERHOST
# shellcheck source=../../support/test_lib.sh
source "${TEST_LIB:-$(dirname "$0")/../../support/test_lib.sh}"
if ((${#threads[@]})); then echo "skipped: threads crash wine on qemu"; exit 77; fi

# 640 x 481: four bands of 64 Ki pixels at most, of unequal height on three threads.
frames 2 640 481 > in.bgra
corners="40 600 0 639 470 430 10 30 20 630 60 580 480 440 0 25"
for config in "0,0,1" "1,0,0" "0,1,1" "1,1,1" "1,2,1" "0,2,0" "3,1,1"; do
  for n in 1 2 3 7; do
    FILTERS_THREADS=$n run -y -p zudevararirer -c "Config($config,0x3366cc,\"$corners\")" --size 640x481 \
      in.bgra "out$n.bgra" 2>/dev/null
    check "Config($config) on $n threads: status" test $? -eq 0
  done
  for n in 2 3 7; do check "Config($config) on $n threads: same bytes as one" cmp -s out1.bgra "out$n.bgra"; done
  # Interpolation 3 is no mode: the frames are copied (in bands too).
  if [[ $config == 3,* ]]; then check "Config($config) copies" cmp -s in.bgra out1.bgra
  else check "Config($config) maps" test -n "$(cmp in.bgra out1.bgra 2>&1)"; fi
done
finish
