#!/usr/bin/env bash
# filterhost end to end: PNG pictures and sequences, raw frames, --frames, --list, --compare,
# --print-config, and the error paths.
# Usage: cli_test.sh [EMULATOR] FILTERHOST   (STAMP_PLUGIN, TEST_LIB from the build)
# shellcheck source=../../support/test_lib.sh
source "${TEST_LIB:-$(dirname "$0")/../../support/test_lib.sh}"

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

# The frame size --print-config sets a chain up for (Tetrafold's corners are its frame's):
# --size, else INPUT's (stretched.png is 40x25), else 640x480.
for case in "::640:480" "--size 64x8::64:8" ":stretched.png:40:25" "--size 64x8:stretched.png:64:8"; do
  IFS=: read -r size input w h <<<"$case"
  # shellcheck disable=SC2086
  shown=$(run -p Zudevararirer $size --print-config $input | tr -d '\r' | sed 's/.*"\(.*\)".*/\1/')
  x=$((w - 1)) y=$((h - 1))
  check "print-config size ${size:-none} ${input:-}" test "$shown" = "0 $x 0 $x $y $y 0 0 0 $x 0 $x $y $y 0 0"
done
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
# A device or named pipe is written in place, as raw frames when it has no extension: it
# must still be the device afterwards, not a file renamed over it. Read, it gives raw frames.
if ((emulated)); then null=NUL; else null=/dev/null; fi
check "output to $null" test "$(status -p tonvista --size 40x25 in.bgra "$null")" -eq 0
if ! ((emulated)); then
  check "$null stays a device" test -c /dev/null
  mkfifo pipe
  timeout 20 cat pipe > from-pipe.bgra &  # ends by itself should filterhost never open the pipe
  check "output to a named pipe" test "$(status -p tonvista --size 40x25 in.bgra pipe)" -eq 0
  wait
  check "named pipe gets the frames" cmp -s from-pipe.bgra stretched.bgra
  check "named pipe stays a pipe" test -p pipe
  timeout 20 sh -c 'cat in.bgra in.bgra > pipe' &
  # (probed as a video instead, it would wait for ever: hence the time limit)
  check "input from a named pipe" test "$(timeout -k 5 60 "${host[@]}" -y -p tonvista --size 40x25 pipe from-pipe.bgra 2>err.txt; echo $?)" -eq 0
  wait
  check "named pipe gives the frames" cmp -s from-pipe.bgra <(cat stretched.bgra stretched.bgra)
fi
check "no temporary left beside a device" test -z "$(ls ./*tmp-* 2>/dev/null)"
if ! ((emulated)); then
  # A PNG that cannot be written whole (a file size limit here, a full disk alike) is a failure.
  head -c 160000 /dev/urandom > noisy.bgra
  check "png cut short" test "$( (trap '' XFSZ; ulimit -f 8; status --size 200x200 noisy.bgra noisy.png))" -eq 1
  check "png cut short: message" grep -q '^filterhost: noisy.png: cannot write PNG file (File too large)' err.txt
  check "png cut short: nothing left" test -z "$(ls noisy*.png 2>/dev/null)"
  check "compare picture cut short" test "$( (trap '' XFSZ; ulimit -f 8; status --size 200x200 --compare noisy-cmp.png noisy.bgra))" -eq 1
  check "compare cut short: message names it" grep -q '^filterhost: noisy-cmp.png: cannot write PNG file' err.txt
fi
# Frames too large for memory: one line naming the size, no crash, nothing left.
# A 32-bit build cannot address 4 GB (the size once wrapped to 0): --size stops at 16384 a side
# now, and the frame itself refuses such a size (plugin_host_frame_test). A 64-bit one is held to
# 600 MB here, so that a worker's first frame fails (that aborted the program); not under
# the address sanitizer, which needs far more address space. The input is a sparse file.
if ((emulated)); then
  : > empty.bgra
  check "frame beyond 32 bits" test "$(status --size 32768x32768 empty.bgra huge.bgra)" -eq 2
  check "frame beyond 32 bits: message" grep -q '^filterhost: --size: expected a whole number from 1 to 16384' err.txt
elif ! grep -q __asan_init "${host[-1]}"; then
  truncate -s $((2 * 8192 * 8192 * 4)) two-large.bgra
  check "frame out of memory" test "$( (ulimit -v 600000; status -p tonvista --threads 2 --size 8192x8192 two-large.bgra huge.bgra))" -eq 1
  check "frame out of memory: message" grep -q '^filterhost: cannot make a frame of 8192x8192 (256 MB): out of memory' err.txt
  rm two-large.bgra
fi
check "frame too large: nothing left" test -z "$(ls huge* 2>/dev/null)"
# A finished output that cannot take its name (a folder has it) is kept under its temporary
# name, which the message gives. Two outputs named alike are refused before any work.
mkdir taken.bgra
check "rename refused" test "$(status --size 40x25 in.bgra taken.bgra)" -eq 1
kept=$(tr -d '\r' < err.txt | sed -n 's/.*; it is kept as //p')
check "rename refused: output kept" test -n "$kept" -a -f "$kept"
check "rename refused: output whole" cmp -s "$kept" in.bgra
check "compare file is the output" test "$(status --size 40x25 --compare same.png in.bgra same.png)" -eq 2
check "progress file is the output" test "$(status --size 40x25 --progress same.bgra in.bgra same.bgra)" -eq 2
check "help" sh -c "$(printf '%q ' "${host[@]}") --help | grep -q 'Examples'"

# PNG sequences both ways: three frames out as seq000.png ..., back in as raw, all bytes kept.
frames 3 8 6 > three.bgra
check "raw to png sequence" test "$(status --size 8x6 --alpha three.bgra 'seq%03d.png')" -eq 0
check "sequence files" test -e seq000.png -a -e seq002.png -a ! -e seq003.png
check "png sequence to raw" test "$(status 'seq%03d.png' three-back.bgra)" -eq 0
check "png sequence round trip" cmp -s three.bgra three-back.bgra

# --frames A-B (inclusive, from 0) and the numbers the filters see: the input's own unless
# --first-frame says otherwise.
frames 6 8 6 > six.bgra
run --size 8x6 --frames 2-4 six.bgra part.bgra 2>/dev/null
check "frames picks 2-4" cmp -s part.bgra <(tail -c +$((2 * 192 + 1)) six.bgra | head -c $((3 * 192)))
run -p "$STAMP_PLUGIN" --size 8x6 --frames 2-4 six.bgra stamped.bgra 2>/dev/null
check "frames keep their numbers" test "$(stamps stamped.bgra 8 6)" = "2 3 4"
run -p "$STAMP_PLUGIN" --size 8x6 --frames 3- --first-frame 100 - - < six.bgra > stamped.bgra 2>/dev/null
check "first-frame renumbers" test "$(stamps stamped.bgra 8 6)" = "100 101 102"
check "frames past the end" test "$(status --size 8x6 --frames 9-12 six.bgra none.bgra)" -eq 1
check "frames past the end message" grep -q '^filterhost: six.bgra: --frames starts at 9, but the input has 6 frames' err.txt
check "frames backwards" test "$(status --size 8x6 --frames 4-2 six.bgra none.bgra)" -eq 2

# --compare: input and output of one frame side by side; alone it runs up to that frame only.
cat in.bgra in.bgra > in2.bgra
check "compare alone" test "$(status -p tonvista --size 40x25 --compare cmp.png --compare-frame 1 in2.bgra)" -eq 0
run cmp.png cmp.bgra 2>/dev/null
# Left half: the input (RGB, top byte 0 from the PNG); right half: the stretched output.
check "compare picture" cmp -s cmp.bgra <(perl -e '
  my @in = ((40) x 500, (200) x 500); my @out = ((0) x 500, (255) x 500);
  for my $y (0 .. 24) { for my $x (0 .. 79) {
    my $v = $x < 40 ? $in[$y * 40 + $x] : $out[$y * 40 + $x - 40]; print pack("C4", $v, $v, $v, 0) } }')
check "compare with output" test "$(status -p tonvista --size 40x25 --compare cmp2.png in2.bgra out2.bgra)" -eq 0
check "compare with output files" test -s cmp2.png -a -s out2.bgra
check "compare frame outside --frames" test "$(status --size 40x25 --frames 0-0 --compare c.png --compare-frame 1 in2.bgra)" -eq 2

# --version: the project's one version number.
check "version" test "$(run --version | tr -d '\r')" = "filterhost ${FILTERS_VERSION:?}"

# --list: every plug-in of the plugins folder with its filter and script functions.
run --list > list.txt 2>/dev/null
check "list status" test $? -eq 0
check "list names tonvista" grep -q '^Tonvista: Tonvista - ' list.txt
check "list gives the signature" grep -q '^ *Config(int, int, int, int, int, int, int, int)' list.txt
if ((emulated)); then
  check "list: the Windows plug-ins have dialogs" test "$(grep -c '^ *settings dialog: yes' list.txt)" -ge 2
else
  check "list: the native plug-ins have none" grep -q '^ *settings dialog: in the Windows build (.vdf) only$' list.txt
fi

# Bad input and output: one line naming the file, exit 1, nothing left behind.
printf 'not a picture' > bad.png
check "corrupt png" test "$(status -p tonvista bad.png out.png)" -eq 1
check "corrupt png message" grep -q '^filterhost: bad.png: not a readable PNG' err.txt
# A header declaring 60000 x 60000 pixels: named as too large, with its size.
printf '\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\xea\x60\x00\x00\xea\x60\x08\x02\x00\x00\x00\x00\x00\x00\x00' > huge.png
check "oversized png" test "$(status -y huge.png out.bgra)" -eq 1
check "oversized png message" grep -q '^filterhost: huge.png: the picture is 60000 x 60000 pixels, larger than filterhost reads' err.txt
# A null device as stdin is no terminal (on Windows too, where NUL is a character device):
# an existing output is refused at once, naming -y, and left as it was.
cp rgb.png existing.png
check "existing output, no terminal" test "$(status -p tonvista rgb.png existing.png </dev/null)" -eq 1
check "existing output message names -y" grep -q -- '-y' err.txt
check "existing output kept" cmp -s rgb.png existing.png
# 16 bits a channel, rounded to 8: 0x0081 -> 1, 0x7fff -> 127, 0xffff -> 255, 0x8080 -> 128, 0x0080 -> 0.
if command -v ffmpeg >/dev/null; then
  printf '\x00\x81\x7f\xff\xff\xff\x80\x80\x00\x80\x00\x00' > deep.rgb48
  ffmpeg -v error -y -f rawvideo -pix_fmt rgb48be -s 2x1 -i deep.rgb48 -pix_fmt rgb48be deep.png
  check "16-bit png" test "$(status deep.png deep.bgra)" -eq 0
  check "16-bit png rounded" cmp -s deep.bgra <(printf '\xff\x7f\x01\x00\x00\x00\x80\x00')
fi
printf 'not a module' > broken.vdf
check "plug-in that fails to load" test "$(status -p ./broken.vdf --size 40x25 in.bgra never.bgra)" -eq 1
check "plug-in failure message" grep -q '^filterhost: ./broken.vdf: ' err.txt
check "unwritable output" test "$(status --size 40x25 in.bgra no-such-folder/out.bgra)" -eq 1
check "unwritable output message" grep -q '^filterhost: no-such-folder/out.bgra: cannot create' err.txt
check "unwritable sequence" test "$(status --size 8x6 three.bgra 'no-such-folder/f%02d.png')" -eq 1
check "unwritable sequence message" grep -q '^filterhost: no-such-folder/f00.png: cannot write' err.txt
if ((emulated)); then
  # The Windows build starts ffmpeg.exe / ffprobe.exe; wine has none: a clear message, no crash.
  printf 'video' > clip.mkv
  check "video without ffmpeg.exe" test "$(status -y clip.mkv out.bgra)" -eq 1
  # Both places it looks: beside filterhost.exe and on PATH.
  check "video without ffmpeg.exe message" \
    grep -q '^filterhost: clip.mkv: ffprobe.exe not found beside filterhost.exe (in .*) nor on PATH (video files need ffmpeg.exe and ffprobe.exe, in either place)' err.txt
fi
check "quiet" test -z "$(run --quiet --size 40x25 in.bgra quiet.bgra 2>&1)"
run --size 40x25 in2.bgra summary.bgra 2>err.txt
check "summary line" grep -q '^filterhost: 2 frames in [0-9.]* s' err.txt
run --quiet --size 40x25 --progress progress.txt in2.bgra p.bgra
check "progress file" grep -qx 'progress=end' progress.txt
check "progress file counts" grep -qx 'frame=2' progress.txt

# --save-chain / --chain: the chain with its settings to a file and back; the file is the same
# in both builds (LF lines), and a chain read back runs as the arguments it holds.
tonvista_line='Config(5, 7, 60, -3, 4, 10, -10, 2)'
calmora_line=$(run -p calmora -c "Config(2, 1, 0)" --print-config | tr -d '\r' | cut -f2)
check "save chain" test "$(status -p TonVista -c "$tonvista_line" -p calmora -c "Config(2, 1, 0)" --save-chain chain.txt)" -eq 0
check "chain file lines" test "$(cat chain.txt)" = "$(printf -- '-p TonVista -c "%s"\n-p calmora -c "%s"' "$tonvista_line" "$calmora_line")"
check "chain file has LF lines" test "$(tr -d '\n' < chain.txt | tr -d '\r' | wc -c)" -eq "$(tr -d '\n' < chain.txt | wc -c)"
check "run from the chain file" test "$(status --chain chain.txt --size 40x25 in.bgra chained.bgra)" -eq 0
run -p TonVista -c "$tonvista_line" -p calmora -c "Config(2, 1, 0)" --size 40x25 in.bgra direct.bgra 2>/dev/null
check "chain file runs as its arguments" cmp -s chained.bgra direct.bgra
check "a chain file and -p: the file's filters first" test "$(run --chain chain.txt -p tonvista --print-config | tr -d '\r' | cut -f1 | cut -c1-7 | tr '\n' ' ')" = "Tonvist Calmora Tonvist "
printf '# from the dialogs\n-p tonvista -c "Config(1, 2\n' > bad-chain.txt
check "bad chain file" test "$(status --chain bad-chain.txt --print-config)" -eq 2
check "bad chain file message" grep -q '^filterhost: bad-chain.txt:2: a " without its end' err.txt
check "missing chain file" test "$(status --chain no-chain.txt --print-config)" -eq 1
check "save and run" test "$(status -p tonvista --save-chain saved.txt --size 40x25 in.bgra saved-run.bgra)" -eq 0
check "save and run: output" cmp -s saved-run.bgra stretched.bgra
check "save and run: chain" grep -q '^-p tonvista -c "Config(' saved.txt
if ! ((emulated)); then
  # The dialogs live in the Windows build: one line saying so, exit status 2.
  check "configure natively" test "$(status -p calmora --configure rgb.png)" -eq 2
  check "configure natively: one line" test "$(wc -l < err.txt)" -eq 1
  check "configure natively: where the dialogs are" grep -q '^filterhost: --configure .*Windows build.*wine filterhost.exe' err.txt
fi
check "configure without input" test "$(status -p calmora --configure)" -eq 2
check "configure K beyond the chain" test "$(status -p calmora --configure 2 rgb.png)" -eq 2
check "preview frame without configure" test "$(status -p calmora --preview-frame 1 rgb.png out.png)" -eq 2

finish
