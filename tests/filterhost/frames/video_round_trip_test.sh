#!/usr/bin/env bash
# A video through filterhost keeps what no filter touches: sound, subtitles, chapters and title;
# colour matrix, range and tags; every frame's time; rotation, pixel shape and 4:2:0. Clips made
# by ffmpeg, checked with ffprobe; an identity run's PSNR against ffmpeg's own round trip
# through bgra with the input's matrix on both sides.
# Usage: video_round_trip_test.sh FILTERHOST
# shellcheck source=../../support/test_lib.sh
source "${TEST_LIB:-$(dirname "$0")/../../support/test_lib.sh}"
command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null || { echo "skipped: no ffmpeg"; exit 77; }

q() { ffmpeg -v error -nostdin "$@"; }
v() { ffprobe -v error -select_streams v:0 -show_entries "stream=$2" -of csv=p=0 "$1" | head -1; }
streams() { ffprobe -v error -show_entries stream=codec_type,codec_name -of csv=p=0 "$1" | grep -v data | tr '\n' ' '; }
duration() { ffprobe -v error -select_streams "$2" -show_entries stream=duration -of csv=p=0 "$1" | head -1; }
frame_times() { ffprobe -v error -select_streams v:0 -show_entries frame=pts_time -of csv=p=0 "$1" | cut -d, -f1 | grep . | tr '\n' ' '; }
psnr_y() {  # psnr_y FILE REFERENCE
  ffmpeg -nostdin -i "$1" -i "$2" -lavfi "[0:v][1:v]psnr" -f null - 2>&1 | sed -n 's/.* y:\([0-9.inf]*\) .*/\1/p'
}
close() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= t) }'; }
src="testsrc2=size=320x240:rate=24"

# Sound in two tracks, subtitles, chapters and a title.
printf '1\n00:00:00,000 --> 00:00:01,000\nHello\n' > s.srt
printf ';FFMETADATA1\ntitle=A clip\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=700\ntitle=One\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=700\nEND=1500\ntitle=Two\n' > meta.txt
q -f lavfi -i "$src" -f lavfi -i sine=f=440 -f lavfi -i sine=f=880:sample_rate=48000 -i s.srt -i meta.txt -t 1.5 \
  -map 0 -map 1 -map 2 -map 3 -map_metadata 4 -map_chapters 4 -c:v libx264 -pix_fmt yuv420p -c:a aac -c:s mov_text -y av.mp4
q -i av.mp4 -map 0:v -map 0:a -map 0:s -c:v copy -c:a flac -c:s ass -y av.mkv
# input, output, options, streams expected, chapters, the note expected ("" for none)
while IFS='|' read -r input output options expected chapters note; do
  name="$input -> $output $options"
  # shellcheck disable=SC2086
  check "$name" test "$(status -q $options "$input" "$output")" -eq 0
  check "$name: streams" test "$(streams "$output")" = "$expected"
  [ -n "$note" ] && check "$name: note" grep -q "^filterhost: $output: .*$note" err.txt
  [ -z "$note" ] && check "$name: no note" test ! -s err.txt
  check "$name: title" test "$(ffprobe -v error -show_entries format_tags=title -of csv=p=0 "$output")" = "A clip"
  check "$name: chapters" test "$(ffprobe -v error -show_chapters -of csv=p=0 "$output" | wc -l)" -eq "$chapters"
done <<'TABLE'
av.mp4|out.mp4||h264,video aac,audio aac,audio mov_text,subtitle |2|
av.mp4|out.mkv||h264,video aac,audio aac,audio subrip,subtitle |2|converting subtitles 1 (mov_text) as SubRip
av.mp4|out.webm||vp9,video opus,audio opus,audio webvtt,subtitle |2|converting sound 1 (aac) as Opus
av.mkv|out2.mp4||h264,video aac,audio aac,audio mov_text,subtitle |2|converting sound 1 (flac) as AAC, sound 2 (flac) as AAC, subtitles 1 (ass) as MOV_TEXT
av.mp4|quiet.mp4|--no-audio --no-subtitles|h264,video |2|
av.mp4|out.avi||mpeg4,video mp3,audio mp3,audio |0|cannot hold subtitles 1 (mov_text): left out
TABLE
check "whole run: sound as long as the video" close "$(duration out.mp4 a:0)" "$(duration out.mp4 v:0)" 0.042
# A stretch: the sound of exactly those frames (12-23: 0.5 s to 1 s), within a frame.
check "--frames" test "$(status -p tonvista --frames 12-23 av.mp4 part.mp4)" -eq 0
check "--frames: video length" close "$(duration part.mp4 v:0)" 0.5 0.001
check "--frames: sound length" close "$(duration part.mp4 a:0)" 0.5 0.042
check "--frames: the stretch's sound" close "$(q -i part.mp4 -map 0:a:0 -af astats -f null - 2>&1 | grep -c .)" \
  "$(q -ss 0.5 -t 0.5 -i av.mp4 -map 0:a:0 -af astats -f null - 2>&1 | grep -c .)" 0

# Timing: irregular frames (setpts), and a 24 fps part joined to a 30 fps part.
q -f lavfi -i "$src" -vf "setpts='N/24+0.011*mod(N*N,5)/TB'" -frames:v 30 -fps_mode vfr -c:v libx264 -pix_fmt yuv420p -y vfr.mp4
q -f lavfi -i "testsrc2=size=320x240:rate=24" -t 1 -c:v libx264 -pix_fmt yuv420p -video_track_timescale 600 -y p24.mp4
q -f lavfi -i "testsrc2=size=320x240:rate=30" -t 1 -c:v libx264 -pix_fmt yuv420p -video_track_timescale 600 -y p30.mp4
printf "file 'p24.mp4'\nfile 'p30.mp4'\n" > parts.txt
q -f concat -i parts.txt -c copy -y mixed.mp4
for clip in vfr.mp4 mixed.mp4; do
  check "$clip" test "$(status -q -p tonvista "$clip" "t-$clip")" -eq 0
  check "$clip: every frame's time" test "$(frame_times "t-$clip")" = "$(frame_times "$clip")"
  check "$clip: length" close "$(duration "t-$clip" v:0)" "$(duration "$clip" v:0)" 0.042
done

# Shape: anamorphic SD keeps its pixel shape; a clip shown turned is shown the same way (its
# frames come upright); odd sizes stay 4:2:0, one pixel wider, with a note.
q -f lavfi -i "testsrc2=size=720x576:rate=25" -frames:v 5 -vf setsar=64/45 -c:v libx264 -pix_fmt yuv420p -y sar.mp4
q -f lavfi -i "testsrc2=size=320x180:rate=25" -frames:v 5 -c:v libx264 -pix_fmt yuv420p -y flat.mp4
q -i flat.mp4 -c copy -metadata:s:v:0 rotate=90 -y turned.mp4
q -f lavfi -i "testsrc2=size=322x242:rate=25" -frames:v 5 -vf format=yuv444p,crop=321:241:0:0 -c:v libx264 -pix_fmt yuv444p -y odd.mkv
shown() { ffprobe -v error -select_streams v:0 -show_entries stream=width,height:stream_side_data=rotation -of csv=p=0 "$1" | grep . |
          awk -F, '{ if ($3 == 90 || $3 == -90 || $3 == 270 || $3 == -270) print $2 "x" $1; else print $1 "x" $2 }'; }
check "anamorphic" test "$(status -q sar.mp4 t-sar.mp4)" -eq 0
check "anamorphic: pixel shape" test "$(v t-sar.mp4 sample_aspect_ratio)" = "64:45"
check "turned" test "$(status -q -p tonvista turned.mp4 t-turned.mp4)" -eq 0
check "turned: shown as before" test "$(shown t-turned.mp4)" = "$(shown turned.mp4)"
check "turned: the same picture" awk -v p="$(psnr_y t-turned.mp4 turned.mp4)" 'BEGIN { exit !(p > 30) }'
check "odd size" test "$(status -q odd.mkv t-odd.mp4)" -eq 0
check "odd size: 4:2:0" test "$(v t-odd.mp4 pix_fmt,width,height)" = "322,242,yuv420p"
check "odd size: note" grep -q "^filterhost: t-odd.mp4: 321x241 frames are written as 322x242" err.txt

# Colour: an identity run within 0.5 dB (PSNR Y) of ffmpeg's round trip through bgra with the
# input's matrix on both sides, and the input's tags written. Untagged SD is read as BT.601.
while IFS='|' read -r clip size format matrix range primaries transfer tags; do
  # shellcheck disable=SC2086
  q -f lavfi -i "smptehdbars=size=$size:rate=25" -frames:v 5 -c:v libx264 -qp 0 -pix_fmt "$format" $tags -y "$clip"
  check "$clip" test "$(status -q "$clip" "t-$clip")" -eq 0
  check "$clip: tags" test "$(v "t-$clip" color_space,color_range,color_primaries,color_transfer)" = \
    "$range,$matrix,$transfer,$primaries"  # in ffprobe's order
  m=$matrix; [ "$m" = bt470bg ] && m=bt470
  q -i "$clip" -vf "scale=in_color_matrix=$m:in_range=$range,format=bgra,scale=out_color_matrix=$m:out_range=$range" \
    -c:v libx264 -preset medium -crf 18 -pix_fmt yuv420p -y "ref-$clip"
  ours=$(psnr_y "t-$clip" "$clip") theirs=$(psnr_y "ref-$clip" "$clip")
  echo "PSNR Y $clip: filterhost $ours dB, ffmpeg's round trip $theirs dB"
  check "$clip: PSNR Y within 0.5 dB of ffmpeg's round trip" awk -v a="$ours" -v b="$theirs" 'BEGIN { exit !(a >= b - 0.5) }'
done <<'TABLE'
hd709.mp4|1280x720|yuv420p|bt709|tv|bt709|bt709|-colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range tv
sd601.mp4|720x576|yuv420p|bt470bg|tv|bt470bg|bt470bg|-colorspace bt470bg -color_primaries bt470bg -color_trc gamma28 -color_range tv
full.mp4|320x240|yuvj420p|bt709|pc|bt709|bt709|-colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range pc
untagged.mp4|320x240|yuv420p|smpte170m|tv|smpte170m|smpte170m|
TABLE

# 10-bit HDR (PQ, BT.2020): a note that the output is 8-bit, tags as the values are (PQ, not tone-mapped).
q -f lavfi -i "$src" -frames:v 3 -c:v libx264 -pix_fmt yuv420p10le -colorspace bt2020nc -color_primaries bt2020 \
  -color_trc smpte2084 -y pq10.mkv
check "10-bit PQ" test "$(status -q pq10.mkv t-pq10.mp4)" -eq 0
check "10-bit PQ: note" grep -q "^filterhost: t-pq10.mp4: the input has 10-bit samples (HDR, smpte2084).*output is 8-bit" err.txt
check "10-bit PQ: tags" test "$(v t-pq10.mp4 pix_fmt,color_space,color_primaries,color_transfer)" = "yuv420p,bt2020nc,smpte2084,bt2020"

# Raw frames in: as before, at --rate, nothing else.
q -f lavfi -i "$src" -frames:v 6 -f rawvideo -pix_fmt bgra -y in.bgra
check "raw in" test "$(status --size 320x240 --rate 12 in.bgra raw.mp4)" -eq 0
check "raw in: rate and streams" test "$(v raw.mp4 r_frame_rate,nb_frames) $(streams raw.mp4)" = "12/1,6 h264,video "
finish
