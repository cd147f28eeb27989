#!/usr/bin/env bash
# Video files through filterhost's pipes to ffmpeg and ffprobe, with a stand-in for both
# (FAKE_FFMPEG, built with the tests) first on the PATH: the same process and pipe code
# as with the real programs, on every build (the Windows build under wine too).
# Usage: video_pipes_test.sh [EMULATOR] FILTERHOST
# shellcheck source=../../support/test_lib.sh
source "${TEST_LIB:-$(dirname "$0")/../../support/test_lib.sh}"

mkdir tools
suffix=
[[ $FAKE_FFMPEG == *.exe ]] && suffix=.exe
cp "$FAKE_FFMPEG" "tools/ffmpeg$suffix"
cp "$FAKE_FFMPEG" "tools/ffprobe$suffix"
plain_path=$PATH
export PATH="$work/tools:$PATH"
export WINEPATH="Z:$work/tools"  # wine's own PATH for the Windows build's searches
export FAKE_FFMPEG_LOG=tools/calls.log  # every call's arguments

# fake W H N RATE < FRAMES: a stand-in video file on stdout.
fake() { printf 'FAKEVIDEO %d %d %d %s\n' "$@"; cat; }
frames 6 40 30 > in.bgra
fake 40 30 6 12/1 < in.bgra > in.fake
run -p calmora -c "Config(3, 1, 0)" --size 40x30 in.bgra expected.bgra 2>/dev/null

check "video in and out" test "$(status -p calmora -c "Config(3, 1, 0)" in.fake out.fake)" -eq 0
check "video out: size, count and rate of the input" test "$(head -1 out.fake)" = "FAKEVIDEO 40 30 6 12/1"
check "video out: the raw run's bytes" cmp -s <(tail -n +2 out.fake) expected.bgra
check "no temporary file left" test "$(ls)" = "$(printf '%s\n' err.txt expected.bgra in.bgra in.fake out.fake tools)"

check "whole run: packets counted where the header has no count" grep -q -- '-count_packets' tools/calls.log
check "frames with their times" grep -qx 'times 0,83333333,166666667,250000000,333333333,416666667' tools/calls.log
# Colour: untagged 40x30 is read and written as BT.601, limited range, and tagged so.
check "colour: read with the matrix" grep -q -- '^ffmpeg .* -vf scale=in_color_matrix=smpte170m:in_range=tv -f rawvideo -pix_fmt bgra -$' tools/calls.log
check "colour: written with the matrix" grep -q -- '^ffmpeg .* -colorspace smpte170m -color_range tv -color_primaries smpte170m -color_trc smpte170m -vf scale=out_color_matrix=smpte170m:out_range=tv ' tools/calls.log
# Sound: the input's, copied into a container that takes it, converted into one that does not.
: > tools/calls.log
check "sound" test "$(FAKE_FFMPEG_AUDIO=aac status in.fake out-sound.mkv)" -eq 0
check "sound: copied" grep -q -- "^ffmpeg .* -i - -i file:in.fake -map 0:v:0 .* -map 1:a:0 -c:a:0 copy -map_chapters 1 -map_metadata 1" tools/calls.log
check "sound: the frames" cmp -s <(tail -n +2 out-sound.mkv) in.bgra
check "sound into .webm" test "$(FAKE_FFMPEG_AUDIO=aac status in.fake out-sound.webm)" -eq 0
check "sound into .webm: Opus" grep -q -- "-map 1:a:0 -c:a:0 libopus" tools/calls.log
check "sound into .webm: note" grep -q "^filterhost: out-sound.webm: .*converting sound 1 (aac) as Opus" err.txt

# --frames from the middle: ffmpeg starts midway between frames 1 and 2 (at 12 fps), and a
# run with an end needs no count.
: > tools/calls.log
check "video frames to raw" test "$(status -p calmora -c "Config(3, 1, 0)" --frames 2-4 in.fake part.bgra)" -eq 0
check "video frames content" cmp -s part.bgra <(tail -c +$((2 * 4800 + 1)) expected.bgra | head -c $((3 * 4800)))
check "video frames: a seek" grep -q -- '^ffmpeg .*-ss 0.125000 -seek_timestamp 1 -i' tools/calls.log
check "video frames: no count" test -z "$(grep -- -count_packets tools/calls.log)"
check "video frames: no fallback message" test -z "$(grep "no exact seek" err.txt)"

# Faults: one line naming the file, exit 1, nothing left behind.
check "failing encoder" test "$(status --encoder-args '-c:v fail' in.fake out2.fake)" -eq 1
check "failing encoder message" grep -q "^filterhost: out2.fake: ffmpeg failed while encoding (exit status 8): Unknown encoder 'fail'" err.txt
check "failing encoder: one line" test "$(wc -l < err.txt)" -eq 1
check "no output after failing encoder" test -z "$(ls out2* 2>/dev/null)"
printf 'garbage\n' > garbage.fake
check "unreadable video" test "$(status garbage.fake out3.fake)" -eq 1
check "unreadable video message" grep -q '^filterhost: garbage.fake: not a readable video (ffprobe: .*Invalid data' err.txt
check "no output after unreadable input" test -z "$(ls out3* 2>/dev/null)"
# filterhost.exe also finds ffmpeg.exe and ffprobe.exe beside itself, with none on PATH.
if [ -n "$suffix" ]; then
  mkdir beside
  cp "${host[-1]}" beside/
  cp "$FAKE_FFMPEG" beside/ffmpeg.exe
  cp "$FAKE_FFMPEG" beside/ffprobe.exe
  beside=("${host[@]:0:${#host[@]}-1}" "$work/beside/$(basename "${host[-1]}")")
  check "tools beside filterhost.exe" \
    test "$(PATH=$plain_path WINEPATH='' "${beside[@]}" "${threads[@]}" in.fake beside.fake >/dev/null 2>err.txt; echo $?)" -eq 0
  check "tools beside filterhost.exe: the frames" cmp -s <(tail -n +2 beside.fake) in.bgra
fi
finish
