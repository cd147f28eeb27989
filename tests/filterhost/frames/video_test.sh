#!/usr/bin/env bash
# Video files through ffmpeg: in and out, frame selection, lossless round trip, and the
# messages for a missing ffmpeg, a corrupt input and a failing encoder.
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

# Faults: one line naming the file, exit 1, no output left behind.
head -c 3000 in.mkv > corrupt.mkv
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
# A colon in a name is part of the name, not a protocol.
cp in.mkv 'take 12:30.mkv'
check "colon in names" test "$(status -p tonvista --lossless 'take 12:30.mkv' 'out 12:31.mkv')" -eq 0
check "colon in names: content" cmp -s <(decode 'file:out 12:31.mkv') expected.bgra
# No ffmpeg on PATH: the program itself still runs (it needs nothing from there).
mkdir nopath
check "missing ffmpeg" test "$(PATH=$PWD/nopath status in.mkv out4.mkv)" -eq 1
check "missing ffmpeg message" grep -q '^filterhost: in.mkv: ffprobe not found on PATH (video files need the ffmpeg program' err.txt

finish
