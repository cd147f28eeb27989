# Pan, zoom and rotate: zoom 100 -> 150 %, rotation 0 -> 10 degrees over frames
# 0 to 49, default filter mode, against ffmpeg's zoompan followed by rotate. One
# worker, as ffmpeg runs single-threaded here.
rireda_threads=""
if "$FILTERHOST" --help 2>&1 | grep -q -- '--threads'; then rireda_threads="--threads 1"; fi
compare "rireda vs zoompan+rotate" \
  "$FILTERHOST -p motion -c 'Config(1920,1080,0,0,0,0,0,49,100000,150000,0,10000,2)' $rireda_threads --size ${WIDTH}x${HEIGHT} - - < $CLIP > /dev/null" \
  "$FFMPEG_ST $RAW_IN -vf \"zoompan=z='1+0.01*in':x='iw/2-(iw/zoom/2)':y='ih/2-(ih/zoom/2)':d=1:s=1920x1080,rotate='0.2*t':bilinear=1\" -f rawvideo -pix_fmt bgra - > /dev/null"
# Where the time goes inside the filter, per frame and stage (same clip and settings).
rireda_stages=$(dirname "$FILTERHOST")/rireda_stage_timing
if [ -x "$rireda_stages" ]; then
  "$rireda_stages" "$CLIP" "${WIDTH}x${HEIGHT}" "$FRAMES" "1920,1080,0,0,0,0,0,49,100000,150000,0,10000,2"
fi
