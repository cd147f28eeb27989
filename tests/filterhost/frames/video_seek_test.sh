#!/usr/bin/env bash
# --frames A-B on videos starts at a seek point: the frames must be exactly those that
# decoding from the start gives, on the kinds of file where seeking goes wrong most easily;
# where no exact seek is known the run decodes from the start and says so once.
# Usage: video_seek_test.sh FILTERHOST
# shellcheck source=../../support/test_lib.sh
source "${TEST_LIB:-$(dirname "$0")/../../support/test_lib.sh}"
command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null || { echo "skipped: no ffmpeg"; exit 77; }

size=96x64 frame=$((96 * 64 * 4))
encode() {  # encode OUTPUT FFMPEG-OPTIONS...: 120 frames of H.264
  local out=$1; shift
  ffmpeg -v error -f lavfi -i "testsrc2=size=$size:rate=25" -frames:v 120 -c:v libx264 -pix_fmt yuv420p "$@" -y "$out"
}
# B-frames and key frames at irregular places, one interval long (61 to 119).
encode bframes.mp4 -bf 3 -g 250 -sc_threshold 0 -force_key_frames "expr:eq(n,13)+eq(n,14)+eq(n,61)"
ffmpeg -v error -i bframes.mp4 -c copy -y bframes.mkv
# A start time of 7.3 s.
encode late.mp4 -bf 2 -g 37 -output_ts_offset 7.3
# Variable frame rate: gaps of 40 to 118 ms.
encode vfr.mkv -bf 3 -g 40 -vf "setpts='N/25+0.013*mod(N*N,7)/TB'" -fps_mode vfr
# Open GOP and MPEG-TS: no exact seek known.
encode open.mp4 -bf 2 -g 250 -sc_threshold 0 -force_key_frames "expr:eq(n,50)" -x264-params open-gop=1
encode stream.ts -bf 2 -g 30

# Against the whole run (decoded from the start): the second frame, frames just before and
# at key frames, the last frame, and frame counts past the end. Open GOP and MPEG-TS decode
# from the start (a range after the first open key frame).
for clip in bframes.mp4 bframes.mkv late.mp4 vfr.mkv open.mp4 stream.ts; do
  run -q -y "$clip" whole.bgra 2>/dev/null
  check "$clip: whole run" test "$(stat -c %s whole.bgra)" -eq $((120 * frame))
  ranges="1-3 13-14 60-62 61-65 119-125"
  case $clip in open.mp4|stream.ts) ranges=61-65 ;; esac
  for range in $ranges; do
    first=${range%-*} last=${range#*-}
    ((last > 119)) && last=119
    run -q -y --frames "$range" "$clip" part.bgra 2>err.txt
    check "$clip --frames $range" cmp -s part.bgra \
      <(tail -c +$((first * frame + 1)) whole.bgra | head -c $(((last - first + 1) * frame)))
    case $clip in
      open.mp4|stream.ts) check "$clip: says once why it decodes from the start" \
                            test "$(grep -c "^filterhost: $clip: no exact seek in this file (.*); decoding from the start$" err.txt)" -eq 1 ;;
      *) check "$clip --frames $range: no message" test ! -s err.txt ;;
    esac
  done
done

# Frame numbers stay the input's own after a seek.
check "stamps after a seek" test "$(run -p "$STAMP_PLUGIN" --frames 70-72 bframes.mkv - 2>/dev/null | stamps /dev/stdin 96 64)" = "70 71 72"
# Past the end: with the container's count (mp4) and without it (mkv).
check "past the end: mp4" test "$(status --frames 200-210 bframes.mp4 out.bgra)" -eq 1
check "past the end: mp4 message" grep -q '^filterhost: bframes.mp4: --frames starts at 200, but the input has 120 frames' err.txt
check "past the end: mkv" test "$(status --frames 200-210 bframes.mkv out.bgra)" -eq 1
check "past the end: mkv message" grep -q '^filterhost: bframes.mkv: no frame from 200 on (the input is shorter)' err.txt
check "past the end: nothing left" test ! -e out.bgra

finish
