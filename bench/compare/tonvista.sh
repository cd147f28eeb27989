# Automatic levels against ffmpeg's normalize.
compare "tonvista vs normalize" \
  "$FILTERHOST -p tonvista --size ${WIDTH}x${HEIGHT} - - < $CLIP > /dev/null" \
  "$FFMPEG_ST $RAW_IN -vf normalize -f rawvideo -pix_fmt bgra - > /dev/null"
