# filterhost itself: what it costs around the filters, and what parallel frames give.
# - no filter at all against cat (whole-frame reads and writes, nothing else);
# - Calmora at its defaults with --threads 1 and --threads 2: the speed-up and the peak
#   memory of each (Tonvista stands in while Calmora is not built).

# peak_mib CMD: the largest resident size of one run of CMD (through bash), in MiB.
peak_mib() {
  local log=$work/peak.txt
  /usr/bin/time -o "$log" -f %M bash -c "$1" >/dev/null 2>&1 || { echo "failed: $1" >&2; return 1; }
  echo "$(tail -1 "$log") / 1024" | bc -l
}

a=$(median_seconds "$FILTERHOST --quiet --size ${WIDTH}x${HEIGHT} - - < $CLIP > /dev/null")
b=$(median_seconds "cat $CLIP > /dev/null")
printf '%-28s filterhost %7.3f s   cat %7.3f s   (%.2f ms per frame)\n' "host without filter" "$a" "$b" \
  "$(echo "$a * 1000 / $FRAMES" | bc -l)"

threaded=calmora
[ -e "$(dirname "$FILTERHOST")/plugins/Calmora.so" ] || { threaded=tonvista; echo "Calmora is not built: Tonvista instead"; }
one="$FILTERHOST --quiet -p $threaded --threads 1 --size ${WIDTH}x${HEIGHT} - - < $CLIP > /dev/null"
two="$FILTERHOST --quiet -p $threaded --threads 2 --size ${WIDTH}x${HEIGHT} - - < $CLIP > /dev/null"
# One run of each in turn, so that a drift in the machine's speed falls on both alike.
ones=() twos=()
for ((i = 0; i < RUNS; i++)); do
  ones+=("$(seconds "$one")")
  twos+=("$(seconds "$two")")
done
a=$(median "${ones[@]}")
b=$(median "${twos[@]}")
printf '%-28s 1 thread %7.3f s (%5.1f MiB)   2 threads %7.3f s (%5.1f MiB)   speed-up %.2f x\n' \
  "$threaded threads" "$a" "$(peak_mib "$one")" "$b" "$(peak_mib "$two")" "$(echo "$a / $b" | bc -l)"
