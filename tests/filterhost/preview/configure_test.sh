#!/usr/bin/env bash
# filterhost.exe --configure end to end under wine: the dialog opened on a picture, its preview
# shown and OK pressed from another program; the chain printed as arguments, the output written
# with those settings. Usage: configure_test.sh EMULATOR FILTERHOST  (PRESS_BUTTONS from the build)
# shellcheck source=../../support/test_lib.sh
source "${TEST_LIB:-$(dirname "$0")/../../support/test_lib.sh}"

head -c 2000 /dev/zero | tr '\0' '\050' > in.bgra
head -c 2000 /dev/zero | tr '\0' '\310' >> in.bgra
run -p tonvista --size 40x25 in.bgra in.png 2>/dev/null
run -p tonvista -c "Config(5, 7, 60, -3, 4, 10, -10, 2)" in.png expected.png 2>/dev/null

"${host[@]}" -p tonvista -c "Config(5, 7, 60, -3, 4, 10, -10, 2)" --configure in.png out.png >printed.txt 2>err.txt &
configure=$!
"${host[0]}" "$PRESS_BUTTONS" 3 1 >/dev/null 2>press.txt  # Show preview, OK
pressed=$?
wait "$configure"
check "configure status" test $? -eq 0
check "preview shown and OK pressed" test "$pressed" -eq 0
check "chain printed" test "$(tr -d '\r' < printed.txt)" = '-p tonvista -c "Config(5, 7, 60, -3, 4, 10, -10, 2)"'
check "output with the settings" cmp -s out.png expected.png
cat press.txt err.txt >&2
check "preview frame beyond the input" test "$(status -p tonvista --configure --preview-frame 3 in.png)" -eq 1
check "preview frame beyond the input: message" grep -q '^filterhost: in.png: no frame 3 to preview' err.txt
finish
