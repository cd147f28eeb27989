#!/usr/bin/env bash
# SIGINT, SIGTERM and SIGHUP midway: exit 130 / 143 / 129, ffmpeg ended, no output and no temporary file.
# Usage: signals_test.sh FILTERHOST
# shellcheck source=../../support/test_lib.sh
source "${TEST_LIB:-$(dirname "$0")/../../support/test_lib.sh}"

frames 200 64 48 > in.bgra
# interrupt SIGNAL OUTPUT: a slow run into OUTPUT, stopped once a few frames are through.
interrupt() {
  local signal=$1 output=$2
  # The program itself in the background (not a function in a subshell), so the signal reaches it.
  rm -f progress.txt
  "${host[@]}" -p "$STAMP_PLUGIN" -c "Config(50)" --size 64x48 --rate 10 --progress progress.txt in.bgra "$output" 2>err.txt &
  local pid=$! i
  for ((i = 0; i < 100; i++)); do grep -q '^frame=[1-9]' progress.txt 2>/dev/null && break; sleep 0.1; done
  kill "-$signal" "$pid"
  wait "$pid"
}
for case in INT:130:out.bgra TERM:143:out.bgra HUP:129:out.bgra INT:130:out.mp4 TERM:143:out.mkv HUP:129:out.mkv; do
  IFS=: read -r signal code output <<<"$case"
  interrupt "$signal" "$output"
  check "$signal on $output: status" test $? -eq "$code"
  check "$signal on $output: message" grep -q "^filterhost: \(interrupted\|terminated\)$" err.txt
  check "$signal on $output: nothing left" test -z "$(ls out* 2>/dev/null)"
done
if command -v ffmpeg >/dev/null; then
  # No ffmpeg of ours may outlive us (it would still be writing the temporary file).
  sleep 0.2
  check "encoder ended" test -z "$(pgrep -f "ffmpeg .*$work" || true)"
fi
# A blocked read (a pipe that stays open) ends at once too.
mkfifo feed
{ head -c $((64 * 48 * 4 * 3)) in.bgra; exec sleep 30; } > feed &
feeder=$!
"${host[@]}" --size 64x48 - blocked.bgra < feed 2>err.txt &
pid=$!
sleep 1
kill -TERM "$pid"
wait "$pid"
check "blocked read: status" test $? -eq 143
check "blocked read: nothing left" test -z "$(ls blocked* 2>/dev/null)"
kill "$feeder" 2>/dev/null
# Skipping input before --frames (a pipe read and dropped frame by frame) hears a stop too.
timeout --preserve-status -k 10 1 "${host[@]}" --size 64x48 --frames 100000000-100000001 - skipped.raw < /dev/zero 2>err.txt
check "skipping input: status" test $? -eq 143
check "skipping input: nothing left" test -z "$(ls skipped* 2>/dev/null)"
# A probe that waits for ever (a stand-in ffprobe that never answers) ends on SIGTERM too,
# and ffprobe with it. (timeout sends SIGTERM after 1 s, and SIGKILL 10 s later should that fail.)
mkdir silent-tools
printf '#!/bin/sh\nwhile :; do sleep 1; done\n' > silent-tools/ffprobe
chmod +x silent-tools/ffprobe
: > silent.mkv
PATH="$PWD/silent-tools:$PATH" timeout --preserve-status -k 10 1 "${host[@]}" silent.mkv probed.bgra 2>err.txt
check "stuck probe: status" test $? -eq 143
check "stuck probe: message" grep -q '^filterhost: terminated$' err.txt
check "stuck probe: ffprobe ended" test -z "$(pgrep -f "ffprobe.*silent.mkv" || true)"
# A named pipe with a video's name is refused at once (a video is opened more than once), not waited on.
mkfifo piped.mkv
(exec sleep 30 > piped.mkv) &
feeder=$!
check "video from a named pipe: refused" test "$(timeout -k 10 5 "${host[@]}" piped.mkv piped.bgra 2>err.txt; echo $?)" -eq 2
check "video from a named pipe: message" grep -q '^filterhost: piped.mkv: a named pipe cannot be read as a video file' err.txt
kill "$feeder" 2>/dev/null
# An encoder that ignores SIGTERM and never ends is killed 2 s after being asked to end:
# still 143 and nothing left. (The stand-in ffmpeg plays it.)
mkdir tools
cp "$FAKE_FFMPEG" tools/ffmpeg
cp "$FAKE_FFMPEG" tools/ffprobe
{ printf 'FAKEVIDEO 8 6 3 25/1\n'; frames 3 8 6; } > in.fake
PATH="$PWD/tools:$PATH" timeout --preserve-status -k 10 1 "${host[@]}" --encoder-args '-c:v stubborn' in.fake stuck.fake 2>err.txt
check "stubborn encoder: status" test $? -eq 143
check "stubborn encoder: nothing left" test -z "$(ls stuck* 2>/dev/null)"
check "stubborn encoder: ended" test -z "$(pgrep -f "stubborn.*stuck" || true)"

finish
