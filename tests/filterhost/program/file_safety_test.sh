#!/usr/bin/env bash
# filterhost never destroys a file: not its input under any name (OUTPUT or any written file
# option), not an existing output unless asked to (-y, -n, a question on a terminal), not a
# link (written through); empty names, long names, "--" and older sequence frames.
# Usage: file_safety_test.sh FILTERHOST   (TEST_LIB from the build)
# shellcheck source=../../support/test_lib.sh
source "${TEST_LIB:-$(dirname "$0")/../../support/test_lib.sh}"

# fixture: an 8x8 raw frame, a picture made of it, an older output and a log.
fixture() {
  rm -rf ./* && frames 1 8 8 > in.bgra && frames 5 8 8 > five.bgra
  run -p tonvista --size 8x8 in.bgra in.png 2>/dev/null
  echo old > out.png && echo old > out.mp4 && echo old > old.log
  md5sum in.bgra in.png out.png out.mp4 > before.md5
}
unchanged() { md5sum --quiet -c before.md5 >/dev/null 2>&1; }
raw=(-p tonvista --size 8x8)
long=$(printf 'n%.0s' {1..246})  # 246 + ".png": 250 bytes, the temporary suffix once made it 264

# NAME | SETUP | ARGUMENTS (after -p tonvista --size 8x8) | STATUS | MESSAGE | CHECK afterwards
# stdin is not a terminal here: with neither -y nor -n an existing output is refused.
cases=(
  "output is input|:|in.bgra in.bgra|2|in.bgra: given as OUTPUT, but it is the INPUT file|unchanged"
  "video output is input|echo clip > clip.mp4|clip.mp4 clip.mp4|2|clip.mp4: given as OUTPUT, but it is the INPUT file|grep -qx clip clip.mp4"
  "output is the --chain file|echo '-p tonvista' > my.chain|--chain my.chain -y in.bgra my.chain|2|my.chain: given as OUTPUT, but it is the --chain file|grep -qx -- '-p tonvista' my.chain"
  "--save-chain updates the --chain file|echo '-p tonvista' > my.chain|--chain my.chain -y --save-chain ./my.chain|0||test \$(grep -c Config my.chain) -eq 2"
  "output is input, other spelling|mkdir sub|in.bgra ./sub/../in.bgra|2|./sub/../in.bgra: given as OUTPUT, but it is in.bgra, the INPUT file|unchanged"
  "output is input, hard link|ln in.bgra hard.bgra|in.bgra hard.bgra|2|hard.bgra: given as OUTPUT, but it is in.bgra|unchanged"
  "output links to input|ln -s in.png link.png|in.png link.png|2|link.png: given as OUTPUT, but it is in.png|unchanged"
  "output is a frame of the input sequence|cp in.png seq0000.png|seq%04d.png seq0000.png|2|seq0000.png: given as OUTPUT, but it is the INPUT file|cmp -s in.png seq0000.png"
  "sequence onto itself|cp in.png seq0000.png|-y seq%04d.png seq%04d.png|2|seq0000.png: given as OUTPUT|cmp -s in.png seq0000.png"
  "--progress is input|:|--progress in.bgra in.bgra out.bgra|2|in.bgra: given as --progress, but it is|unchanged && test ! -e out.bgra"
  "--save-chain is input|:|--save-chain in.bgra -y in.bgra out.bgra|2|in.bgra: given as --save-chain|unchanged && test ! -e out.bgra"
  "--compare is input|:|--compare in.png -y in.png|2|in.png: given as --compare|unchanged"
  "--streams-from is written|:|--streams-from out.mp4 --progress ./out.mp4 -y in.bgra x.bgra|2|./out.mp4: given as --progress, but it is out.mp4, the --streams-from file|unchanged"
  "--progress is OUTPUT, other spelling|:|--progress ./out.png -y in.bgra out.png|2|./out.png: given as --progress and as OUTPUT (one file)|unchanged"
  "empty INPUT|:|'' out.bgra|2|INPUT is empty (an unset variable?)|test ! -e out.bgra"
  "empty OUTPUT|:|in.bgra ''|2|OUTPUT is empty|unchanged"
  "empty --progress|:|--progress '' in.bgra out.bgra|2|--progress: the file name is empty|test ! -e out.bgra"
  "existing PNG refused|:|in.bgra out.png|1|out.png: already exists; give -y (--overwrite) to replace it|unchanged"
  "existing video refused|:|in.bgra out.mp4|1|out.mp4: already exists; give -y|unchanged"
  "existing PNG, -n|:|-n in.bgra out.png|1|out.png: already exists; not overwritten (-n)|unchanged"
  "existing PNG, --no-overwrite|:|--no-overwrite in.bgra out.png|1|out.png: already exists; not overwritten (-n)|unchanged"
  "existing --compare refused|:|--compare out.png in.bgra|1|out.png: already exists; give -y|unchanged"
  "existing --save-chain refused|:|--save-chain old.log|1|old.log: already exists; give -y|grep -qx old old.log"
  "existing sequence refused|cp in.png s0000.png|five.bgra s%04d.png|1|s0000.png: already exists|test ! -e s0001.png"
  "existing PNG, -y|:|-y in.bgra out.png|0||cmp -s in.png out.png"
  "existing PNG, --overwrite|:|--overwrite in.bgra out.png|0||cmp -s in.png out.png"
  "--progress log replaced freely|:|--progress old.log in.bgra new.png|0||grep -q '^progress=end' old.log"
  "device is no existing output|:|in.bgra /dev/null|0||unchanged"
  "stdout is no existing output|:|in.bgra -|0||unchanged"
  "FIFO is no existing output|mkfifo fifo && (timeout 20 cat fifo > from-fifo.bgra &)|in.bgra fifo|0||test -p fifo"
  "link written through|ln -s target.png link.png && echo old > target.png|-y in.bgra link.png|0||test -L link.png && cmp -s in.png target.png"
  "dangling link written through|ln -s made.png link.png|in.bgra link.png|0||test -L link.png && cmp -s in.png made.png"
  "existing link target refused|ln -s out.png link.png|in.bgra link.png|1|link.png: already exists|unchanged && test -L link.png"
  "end of options|cp in.bgra ./-dash.bgra|-- -dash.bgra -out.bgra|0||test \$(stat -c %s ./-out.bgra) -eq 256"
  "unknown option before --|:|--bogus -- in.bgra x.bgra|2|unknown option '--bogus'|test ! -e x.bgra"
  "250-byte name|:|in.bgra $long.png|0||cmp -s in.png $long.png"
  "250-byte sequence names|:|five.bgra ${long:4}%04d.png|0||test \$(ls ${long:4}*.png | sort -u | wc -l) -eq 5"
)
for case in "${cases[@]}"; do
  IFS='|' read -r name setup arguments code message after <<<"$case"
  fixture
  eval "$setup"
  eval "words=($arguments)"
  got=$("${host[@]}" "${threads[@]}" "${raw[@]}" "${words[@]}" </dev/null >/dev/null 2>err.txt; echo $?)
  check "$name: status $got" test "$got" -eq "$code"
  [ -n "$message" ] && check "$name: message" grep -qF "filterhost: $message" err.txt
  check "$name: files afterwards" eval "$after"
  check "$name: no temporary left" test -z "$(ls ./*tmp-* 2>/dev/null)"
  wait
done

# A shorter sequence over a longer one: the older frames after it are named, with what to do.
fixture
run "${raw[@]}" five.bgra 'seq%04d.png' 2>/dev/null
frames 2 8 8 > two.bgra
check "shorter sequence: status" test "$(status "${raw[@]}" -y two.bgra 'seq%04d.png')" -eq 0
check "shorter sequence: older frames named" grep -qF \
  "filterhost: warning: seq%04d.png: 3 frames of an earlier sequence follow the 2 written (seq0002.png to seq0004.png)" err.txt
check "shorter sequence: says how to clear them" grep -qF "remove them, or write into an empty folder" err.txt
check "sequence of the same length" test "$(status "${raw[@]}" -y five.bgra 'seq%04d.png')" -eq 0
check "sequence of the same length: no warning" test -z "$(grep warning err.txt)"

# On a terminal the user is asked; only a yes replaces the file.
if command -v script >/dev/null; then
  for answer in y n; do
    fixture
    printf '%s\n' "$answer" | script -qec "$(printf '%q ' "${host[@]}" "${raw[@]}" in.bgra out.png)" /dev/null > tty.txt 2>&1
    check "asked on a terminal ($answer)" grep -qF "File 'out.png' already exists. Overwrite? [y/N]" tty.txt
    if [ "$answer" = y ]; then
      check "answer y replaces" cmp -s in.png out.png
    else
      check "answer n keeps" unchanged
      check "answer n says so" grep -qF "filterhost: out.png: not overwritten" tty.txt
    fi
  done
fi

finish
