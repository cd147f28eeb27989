# The modules in the real frei0r hosts: ffmpeg's frei0r filter, MLT's melt and GStreamer's
# frei0r elements give, frame for frame, the bytes filterhost gives with the same Config line.
# Arguments: FILTERHOST MODULE_FOLDER plain|sanitized. Exit 77: cannot run here.
set -u
filterhost=$1
export FREI0R_PATH=$2
if [ "$3" = sanitized ]; then
  echo "skipped: an AddressSanitizer module cannot load into ffmpeg or melt (its runtime must come first)"
  exit 77
fi
for program in ffmpeg melt gst-launch-1.0; do
  command -v $program >/dev/null || { echo "skipped: $program is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0 passes=0
check() {  # check NAME COMMAND...
  local name=$1; shift
  if "$@"; then passes=$((passes + 1)); else echo "FAIL: $name" >&2; failures=$((failures + 1)); fi
}

# Small lossless clips whose four bytes all vary (alpha too), and their raw frames.
clip() {  # clip NAME RATE [SIZE]
  ffmpeg -v error -f lavfi -i "testsrc2=size=${3:-96x64}:rate=$2,format=bgra,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='mod(X*7+Y*13+N*5,256)'" \
    -frames:v 9 -c:v ffv1 -pix_fmt bgra "$1.mkv" && ffmpeg -v error -i "$1.mkv" -f rawvideo -pix_fmt bgra "$1.raw"
}
clip clip25 25
clip clip30 30000/1001
clip odd25 25 37x23
profile() {  # profile NAME WIDTH HEIGHT: an MLT profile of that size at 25 frames per second
  printf '%s\n' description=test width=$2 height=$3 progressive=1 sample_aspect_num=1 sample_aspect_den=1 \
    display_aspect_num=$2 display_aspect_den=$3 frame_rate_num=25 frame_rate_den=1 colorspace=709 > "$1"
}
profile clip25.profile 96 64
profile odd25.profile 37 23

expected() {  # expected PLUGIN LINE CLIP: filterhost's frames into expected.raw
  local size=96x64
  [ "$3" = odd25 ] && size=37x23
  "$filterhost" -p "$1" -c "$2" --size $size --quiet -y "$3.raw" expected.raw
}
same_and_filtered() {  # same_and_filtered OUTPUT CLIP
  cmp -s "$1" expected.raw && ! cmp -s "$1" "$2.raw"
}

# ffmpeg: module, plug-in, Config line, the module's further parameters ('|'-separated), clip,
# and the Config line filterhost gets (when the typed parameters change it).
# ffmpeg hands times in milliseconds: Rireda's time_in_ms parameter says so.
ffmpeg_case() {
  local module=$1 plugin=$2 line=$3 more=$4 clip=$5 hostline=${6:-$3}
  ffmpeg -y -v error -i "$clip.mkv" -vf "frei0r=$module:'$line$more'" -f rawvideo -pix_fmt bgra ffmpeg.raw &&
    expected "$plugin" "$hostline" "$clip" && same_and_filtered ffmpeg.raw "$clip"
}
check "ffmpeg calmora" ffmpeg_case calmora Calmora "Config(3, 2, 1)" "" clip25
check "ffmpeg calmora level" ffmpeg_case calmora Calmora "Config(2, 1, 0)" "|1.0|0" clip25 "Config(4, 0, 0)"
check "ffmpeg tonvista" ffmpeg_case tonvista Tonvista "Config(5, 7, 60, -3, 4, 10, -10, 2)" "" clip25
check "ffmpeg tetrafold" ffmpeg_case tetrafold Zudevararirer \
  'Config(1,0,1,0x3366ff,"10 90 0 95 60 50 5 0 0 95 8 80 63 63 0 10")' "" clip25
check "ffmpeg tetrafold strange" ffmpeg_case tetrafold Zudevararirer \
  'Config(0,2,0,0x00ff00,"10 90 0 95 60 50 5 0 0 95 8 80 63 63 0 10")' "" clip25
check "ffmpeg rireda" ffmpeg_case rireda motion "Config(96,64,5,-10,3,8,2,6,100000,150000,0,30000,2)" "|25|y" clip25
check "ffmpeg rireda 29.97" ffmpeg_case rireda motion "Config(96,64,5,-10,3,8,2,6,100000,150000,0,30000,2)" \
  "|30000/1001|y" clip30
check "ffmpeg rireda frame size" ffmpeg_case rireda motion "Config(640,480,0,0,0,0,1,7,50000,120000,0,0,7)" "|25|y" \
  clip25 "Config(96,64,0,0,0,0,1,7,50000,120000,0,0,7)"

# melt: module, plug-in, Config line, further properties, filterhost's Config line, clip. MLT hands
# frames over in its own rgba and takes them back: that conversion keeps all four bytes.
melt_case() {
  local module=$1 plugin=$2 line=$3 more=$4 hostline=${5:-$3} clip=${6:-clip25}
  rm -f melt.mkv
  melt -silent -profile "./$clip.profile" "$clip.mkv" -filter "frei0r.$module" "Config=$line" $more \
    -consumer avformat:melt.mkv vcodec=ffv1 pix_fmt=bgra an=1 real_time=-1 >melt.log 2>&1 &&
    ffmpeg -y -v error -i melt.mkv -f rawvideo -pix_fmt bgra melt.raw &&
    expected "$plugin" "$hostline" "$clip" && same_and_filtered melt.raw "$clip"
}
check "melt calmora" melt_case calmora Calmora "Config(3, 2, 1)" ""
check "melt calmora typed" melt_case calmora Calmora "Config(3, 2, 1)" "level=0.25 turbo=0" "Config(1, 2, 0)"
check "melt tonvista" melt_case tonvista Tonvista "Config(5, 7, 60, -3, 4, 10, -10, 2)" ""
check "melt tetrafold" melt_case tetrafold Zudevararirer \
  'Config(1,0,1,0x3366ff,"10 90 0 95 60 50 5 0 0 95 8 80 63 63 0 10")' ""
check "melt rireda" melt_case rireda motion "Config(96,64,5,-10,3,8,2,6,100000,150000,0,30000,2)" ""
# Rows of no round length (ffmpeg's frei0r filter cannot hand those over unpadded; MLT can).
check "melt tonvista 37x23" melt_case tonvista Tonvista "Config(5, 7, 60, -3, 4, 10, -10, 2)" "" "" odd25
check "melt rireda 37x23" melt_case rireda motion "Config(640,480,5,-10,3,8,2,6,100000,150000,0,30000,2)" "" \
  "Config(37,23,5,-10,3,8,2,6,100000,150000,0,30000,2)" odd25

# GStreamer: element, plug-in, Config line, further properties, filterhost's Config line, clip.
# GStreamer sets every property of a new element in order, each typed one at its default after
# the line; times come as seconds, so Rireda's frame numbers follow the clip's 25 per second.
gst_case() {
  local module=$1 plugin=$2 line=$3 more=$4 hostline=${5:-$3} clip=${6:-clip25} size=96x64
  [ "$clip" = odd25 ] && size=37x23
  rm -f gst.raw
  # gst-launch reads its words as one pipeline text: the line goes in quotes, its own escaped.
  # shellcheck disable=SC2086  # $more: further properties, one word each
  gst-launch-1.0 -q filesrc location="$clip.raw" ! \
    rawvideoparse width=${size%x*} height=${size#*x} format=bgra framerate=25/1 ! \
    "frei0r-filter-$module" "config=\"${line//\"/\\\"}\"" $more ! filesink location=gst.raw >gst.log 2>&1 &&
    expected "$plugin" "$hostline" "$clip" && same_and_filtered gst.raw "$clip"
}
check "gstreamer calmora" gst_case calmora Calmora "Config(3, 2, 1)" ""
# A typed property set to its default cannot be told from one left alone: the line's value holds.
check "gstreamer calmora typed" gst_case calmora Calmora "Config(3, 2, 1)" "level=0.25 turbo=false" "Config(1, 2, 1)"
check "gstreamer tonvista" gst_case tonvista Tonvista "Config(5, 7, 60, -3, 4, 10, -10, 2)" ""
check "gstreamer tetrafold" gst_case tetrafold Zudevararirer \
  'Config(1,0,1,0x3366ff,"10 90 0 95 60 50 5 0 0 95 8 80 63 63 0 10")' ""
check "gstreamer rireda" gst_case rireda motion "Config(96,64,5,-10,3,8,2,6,100000,150000,0,30000,2)" ""
check "gstreamer tonvista 37x23" gst_case tonvista Tonvista "Config(5, 7, 60, -3, 4, 10, -10, 2)" "" "" odd25

echo "$passes passed, $failures failed"
test "$failures" -eq 0
