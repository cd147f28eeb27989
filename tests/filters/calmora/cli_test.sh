#!/usr/bin/env bash
# Calmora through filterhost: raw frames, PNG in and out, --print-config.
# Usage: cli_test.sh [EMULATOR] FILTERHOST
source "$(dirname "$0")/../../support/test_lib.sh"

# A 41 x 23 frame of soft noise around grey, top bytes 255 (so a PNG with alpha keeps them).
perl -e 'srand(7); for (1 .. 41 * 23) { print pack("C4", 90 + int(rand 16), 100 + int(rand 16), 110 + int(rand 16), 255) }' > in.bgra

run -p calmora -c "Config(4, 2, 1)" --size 41x23 in.bgra out.bgra
check "raw frame status" test $? -eq 0
check "raw frame smoothed" sh -c '! cmp -s in.bgra out.bgra && test "$(wc -c < out.bgra)" -eq 3772'

# FILTERS_CPU=plain forces the reference path: the same bytes.
FILTERS_CPU=plain run -p calmora -c "Config(4, 2, 1)" --size 41x23 in.bgra plain.bgra
check "reference path gives the same bytes" cmp -s plain.bgra out.bgra

# The same picture as a PNG through the same filter gives the same pixels.
check "raw to png" run --size 41x23 --alpha in.bgra in.png
run -p calmora -c "Config(4, 2, 1)" --alpha in.png out.png
check "png status" test $? -eq 0
check "png without alpha" run -p calmora -c "Config(4, 2, 1)" in.png rgb.png
check "png back to raw" run --alpha out.png back.bgra
check "png result equals raw result" cmp -s back.bgra out.bgra

# Summary (the plug-in's byte 0xF5 between the size digits, shown as UTF-8 Cyrillic ha) and the save line.
line=$(run -p calmora -c "Config(4, 2, 1)" --print-config | tr -d '\r')
check "print-config" test "$line" = "$(printf 'Calmora ( maximum, 7\321\2057 , turbo )\tConfig(4, 2, 1)')"
line=$(run -p calmora --print-config | tr -d '\r')
check "print-config defaults" test "$line" = "$(printf 'Calmora ( normal, 5\321\2055  )\tConfig(2, 1, 0)')"
run -p calmora -c "Config(1, 2)" --print-config >/dev/null 2>err.txt
check "too few arguments" test $? -eq 2

finish
