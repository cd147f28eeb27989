#!/usr/bin/env bash
# filterhost end to end: PNG and raw frames, --print-config, and the error paths.
# Usage: cli_test.sh [EMULATOR] FILTERHOST
set -u
host=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0 passes=0

check() {  # check NAME CONDITION...
  local name=$1; shift
  if "$@"; then passes=$((passes + 1)); else echo "FAIL: $name" >&2; failures=$((failures + 1)); fi
}
run() { "${host[@]}" "$@"; }
status() { run "$@" >/dev/null 2>err.txt; echo $?; }

# 40 x 25 frame: 500 pixels of 40, then 500 of 200, in all four bytes.
frame() { head -c 2000 /dev/zero | tr '\0' '\050'; head -c 2000 /dev/zero | tr '\0' '\310'; }
frame > in.bgra
{ head -c 2000 /dev/zero; head -c 2000 /dev/zero | tr '\0' '\377'; } > stretched.bgra

# Raw frames through stdin/stdout, three frames in a row.
{ frame; frame; frame; } | run -p tonvista --size 40x25 - - > out.bgra
check "raw stream status" test $? -eq 0
check "raw stream is stretched" cmp -s out.bgra <(cat stretched.bgra stretched.bgra stretched.bgra)

# Raw to PNG (with the top byte as alpha) and back: the PNG carries all four bytes.
check "raw to png" test "$(status -p tonvista --size 40x25 --alpha in.bgra stretched.png)" -eq 0
check "png to raw" test "$(status -p tonvista stretched.png back.bgra)" -eq 0
check "png round trip keeps bytes" cmp -s back.bgra stretched.bgra
check "rgb png" test "$(status -p tonvista --size 40x25 in.bgra rgb.png)" -eq 0
run -p tonvista rgb.png rgb.bgra
check "rgb png has top byte 0" cmp -s rgb.bgra <(head -c 2000 /dev/zero; head -c 2000 /dev/zero | tr '\0' '\377' | perl -pe 's/(...)./$1\0/gs')

# --print-config: name, summary and save line after the replayed line.
line=$(run -p TonVista -c "Config(5, 7, 60, -3, 4, 10, -10, 2)" --print-config | tr -d '\r')
check "print-config" test "$line" = "$(printf 'Tonvista - Brgt(5) Dark(7) Max(60) W(-3) B(4) RGB(10,-10,2)\tConfig(5, 7, 60, -3, 4, 10, -10, 2)')"

# Errors: message on stderr starting with "filterhost: ", exit 2 for usage and Config, 1 for I/O.
check "bad config status" test "$(status -p tonvista -c "Config(1, 2, \"x\", 4, 5, 6, 7, 8)" rgb.png out.png)" -eq 2
check "bad config message" grep -q '^filterhost: .*argument 3: expected an integer' err.txt
check "unknown plug-in" test "$(status -p nosuch rgb.png out.png)" -eq 2
check "unknown plug-in message" grep -q "^filterhost: unknown plug-in 'nosuch'" err.txt
check "unknown option" test "$(status --bogus)" -eq 2
check "missing input" test "$(status -p tonvista missing.png out.png)" -eq 1
check "missing input message" grep -q '^filterhost: missing.png' err.txt
check "no output after failure" test ! -e out.png
check "incomplete raw frame" test "$(head -c 3999 in.bgra | run -p tonvista --size 40x25 - part.bgra 2>err.txt >/dev/null; echo $?)" -eq 1
check "incomplete frame message" grep -q 'incomplete frame' err.txt
check "no truncated output" test -z "$(ls part.bgra* 2>/dev/null)"
check "help" sh -c "$(printf '%q ' "${host[@]}") --help | grep -q 'Examples'"

echo "$passes passed, $failures failed"
test "$failures" -eq 0
