# Edge-preserving smoothing against ffmpeg's bilateral filter (on planar RGB), both
# single-threaded; Calmora at its defaults (5x5, level 2) and with the 3x3 window.
calmora_threads=""
if "$FILTERHOST" --help 2>&1 | grep -q -- '--threads'; then calmora_threads="--threads 1"; fi
compare "calmora vs bilateral" \
  "$FILTERHOST -p calmora $calmora_threads --size ${WIDTH}x${HEIGHT} - - < $CLIP > /dev/null" \
  "$FFMPEG_ST $RAW_IN -vf format=gbrp,bilateral -f rawvideo -pix_fmt bgra - > /dev/null"
compare "calmora 3x3 vs bilateral" \
  "$FILTERHOST -p calmora -c 'Config(2, 0, 0)' $calmora_threads --size ${WIDTH}x${HEIGHT} - - < $CLIP > /dev/null" \
  "$FFMPEG_ST $RAW_IN -vf format=gbrp,bilateral -f rawvideo -pix_fmt bgra - > /dev/null"
