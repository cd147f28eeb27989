#!/usr/bin/env bash
# Video files through ffmpeg: in and out, frame selection, lossless round trip, and the
# messages for a missing ffmpeg, a corrupt input and a failing encoder.
# Also: codecs named in --encoder-args, damaged input run with a warning (or failed with --strict).
# Usage: video_test.sh FILTERHOST
# shellcheck source=../../support/test_lib.sh
source "${TEST_LIB:-$(dirname "$0")/../../support/test_lib.sh}"
command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null || { echo "skipped: no ffmpeg"; exit 77; }

probe() {  # probe FILE FIELD: one value of the first video stream, frames counted
  ffprobe -v error -select_streams v:0 -count_frames -show_entries "stream=$2" -of csv=p=0 "$1"
}
decode() { ffmpeg -v error -i "$1" -f rawvideo -pix_fmt bgra -; }

# 12 frames of 64x48 at 10 fps, lossless, so decoding gives known bytes.
ffmpeg -v error -f lavfi -i "testsrc2=size=64x48:rate=10,eq=contrast=0.5" -frames:v 12 -c:v ffv1 -pix_fmt bgra -y in.mkv
decode in.mkv > in.bgra
run -p tonvista --size 64x48 in.bgra expected.bgra 2>/dev/null

# Lossless in and out: every byte as the raw run gives it.
check "mkv to mkv" test "$(status -p tonvista --lossless in.mkv out.mkv)" -eq 0
check "mkv frame count" test "$(probe out.mkv nb_read_frames)" = 12
check "mkv size" test "$(probe out.mkv width,height)" = "64,48"
check "mkv rate follows the input" test "$(probe out.mkv r_frame_rate)" = "10/1"
check "mkv content" cmp -s <(decode out.mkv) expected.bgra

# Ordinary H.264 in .mp4: count and size (lossy, so content only roughly: mean error small).
check "mkv to mp4" test "$(status -p tonvista in.mkv out.mp4)" -eq 0
check "mp4 codec" test "$(probe out.mp4 codec_name)" = h264
check "mp4 frame count" test "$(probe out.mp4 nb_read_frames)" = 12
check "mp4 size" test "$(probe out.mp4 width,height)" = "64,48"
check "mp4 content close" perl -e 'local $/; open my $a, "<:raw", $ARGV[0]; open my $b, "-|", "ffmpeg -v error -i $ARGV[1] -f rawvideo -pix_fmt bgra -";
  my ($x, $y) = (scalar <$a>, scalar <$b>); length($x) == length($y) or exit 1; my $s = 0;
  for my $i (0 .. length($x) - 1) { next if $i % 4 == 3; $s += abs(ord(substr($x, $i, 1)) - ord(substr($y, $i, 1))) }
  exit($s / (length($x) * 3 / 4) < 4 ? 0 : 1)' expected.bgra out.mp4

# A video into PNGs and raw frames, with --frames: the same bytes as the raw run.
check "video frames to raw" test "$(status -p tonvista --frames 3-7 in.mkv part.bgra)" -eq 0
check "video frames content" cmp -s part.bgra <(tail -c +$((3 * 12288 + 1)) expected.bgra | head -c $((5 * 12288)))
check "video to png sequence" test "$(status -p tonvista --frames 10- in.mkv 'f%02d.png')" -eq 0
check "png sequence files" test -e f00.png -a -e f01.png -a ! -e f02.png
check "stamp numbers from video" test "$(run -p "$STAMP_PLUGIN" --frames 4-6 in.mkv - 2>/dev/null | stamps /dev/stdin 64 48)" = "4 5 6"
check "png sequence to video" test "$(status --rate 5 'f%02d.png' seq.mkv)" -eq 0
check "png sequence video" test "$(probe seq.mkv nb_read_frames,r_frame_rate)" = "5/1,2"

# Faults: one line naming the file, exit 1, no output left behind. (Cut before its first
# whole frame: nothing to decode. A damaged file with frames left is run, below.)
head -c 1200 in.mkv > corrupt.mkv
check "corrupt video" test "$(status -p tonvista corrupt.mkv out2.mkv)" -eq 1
check "corrupt video message" grep -q '^filterhost: corrupt.mkv: ' err.txt
check "one line" test "$(wc -l < err.txt)" -eq 1
check "no output after corrupt input" test -z "$(ls out2* 2>/dev/null)"
printf 'garbage' > garbage.mp4
check "not a video" test "$(status garbage.mp4 out2.mkv)" -eq 1
check "not a video message" grep -q '^filterhost: garbage.mp4: not a readable video' err.txt
check "failing encoder" test "$(status --encoder-args '-c:v no-such-codec' in.mkv out3.mkv)" -eq 1
check "failing encoder message" grep -q "^filterhost: out3.mkv: ffmpeg failed while encoding (exit status [0-9]*): .*no-such-codec" err.txt
check "no output after failing encoder" test -z "$(ls out3* 2>/dev/null)"
check "unwritable video" test "$(status in.mkv no-such-folder/out.mp4)" -eq 1
check "unwritable video message" grep -q '^filterhost: no-such-folder/out.mp4: cannot create' err.txt
# A file that ffmpeg could not finish (here: a file size limit; a full disk alike) is a failure,
# though ffmpeg itself ends with 0.
check "encoder cannot finish the file" test "$( (trap '' XFSZ; ulimit -f 4; status -p tonvista --lossless in.mkv big.mkv))" -eq 1
check "encoder cannot finish: message" grep -q '^filterhost: big.mkv: ffmpeg failed while encoding' err.txt
check "encoder cannot finish: nothing left" test -z "$(ls big* 2>/dev/null)"
# A codec named in --encoder-args gets only the defaults that fit it; what the encoder library
# prints of itself (x265's summary) is no failure. SVT-AV1 takes frames of 64 rows at least.
ffmpeg -v error -f lavfi -i "testsrc=size=64x64:rate=10" -frames:v 12 -c:v ffv1 -y in64.mkv
for case in "libx265:hevc:-c:v libx265 -crf 22" "libsvtav1:av1:-c:v libsvtav1" "libx264:h264:-vcodec libx264"; do
  IFS=: read -r encoder codec args <<<"$case"
  if ! ffmpeg -hide_banner -encoders 2>/dev/null | grep -q " $encoder "; then echo "skipped: no $encoder"; continue; fi
  check "$encoder: runs" test "$(status --encoder-args "$args" in64.mkv "out-$encoder.mkv")" -eq 0
  check "$encoder: no failure said" test -z "$(grep -i 'failed\|error' err.txt)"
  check "$encoder: codec and frames" test "$(probe "out-$encoder.mkv" codec_name,nb_read_frames)" = "$codec,12"
done

# Damaged input: a recording that starts inside a group of pictures (H.264 in MPEG-TS) and a
# Matroska file cut short. The frames ffmpeg decodes are run, with one warning; --strict fails.
ffmpeg -v error -f lavfi -i "testsrc=size=64x48:rate=10" -frames:v 30 -c:v libx264 -g 10 -bf 2 -pix_fmt yuv420p -y whole.ts
ffmpeg -v error -i whole.ts -c copy -y whole.mkv
ts_bytes=$(stat -c %s whole.ts)
tail -c $((ts_bytes / 2 / 188 * 188)) whole.ts > cut.ts
head -c $(($(stat -c %s whole.mkv) * 6 / 10)) whole.mkv > cut.mkv
for cut in cut.ts cut.mkv; do
  check "$cut: runs" test "$(status -q -p tonvista "$cut" "$cut.bgra")" -eq 0
  check "$cut: one warning" test "$(grep -c "^filterhost: $cut: warning: damaged input" err.txt)" -eq 1
  check "$cut: nothing else said" test "$(wc -l < err.txt)" -eq 1
  frames_run=$(($(stat -c %s "$cut.bgra") / 12288))
  check "$cut: some frames, not all" test "$frames_run" -gt 0 -a "$frames_run" -lt 30
  check "$cut: --strict fails" test "$(status -q --strict -p tonvista "$cut" "strict-$cut.bgra")" -eq 1
  check "$cut: --strict message" grep -q "^filterhost: $cut: damaged input, ffmpeg reported errors" err.txt
  check "$cut: --strict leaves nothing" test ! -e "strict-$cut.bgra"
done
check "cut.ts: the frames lost counted" grep -q "warning: damaged input.* ([0-9]* of [0-9]* frames lost)" \
  <(run -q cut.ts /dev/null 2>&1)

# A colon in a name is part of the name, not a protocol.
cp in.mkv 'take 12:30.mkv'
check "colon in names" test "$(status -p tonvista --lossless 'take 12:30.mkv' 'out 12:31.mkv')" -eq 0
check "colon in names: content" cmp -s <(decode 'file:out 12:31.mkv') expected.bgra
# No ffmpeg on PATH: the program itself still runs (it needs nothing from there).
mkdir nopath
check "missing ffmpeg" test "$(PATH=$PWD/nopath status in.mkv out4.mkv)" -eq 1
check "missing ffmpeg message" grep -q '^filterhost: in.mkv: ffprobe not found on PATH (video files need the ffmpeg program' err.txt

finish
