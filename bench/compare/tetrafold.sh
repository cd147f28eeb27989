# Tetrafold against ffmpeg's perspective filter: the same input quadrilateral stretched
# onto the whole frame, projective, bilinear (our cropping on: it changes nothing here,
# but the coverage pass and its per-pixel test still run).
tetrafold_corners="200 1700 120 1800 930 1020 60 140 0 1919 0 1919 1079 1079 0 0"
compare "tetrafold vs perspective" \
  "$FILTERHOST -p zudevararirer -c 'Config(1,1,1,0x000000,\"$tetrafold_corners\")' --size ${WIDTH}x${HEIGHT} - - < $CLIP > /dev/null" \
  "$FFMPEG_ST $RAW_IN -vf perspective=x0=120:y0=60:x1=1800:y1=140:x2=200:y2=930:x3=1700:y3=1020:interpolation=linear -f rawvideo -pix_fmt bgra - > /dev/null"
