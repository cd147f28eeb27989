#!/usr/bin/env bash
# A long run keeps its memory flat and its bytes independent of the thread count:
# FRAMES frames (default 20000) of 320 x 240 from ffmpeg's test source, through a chain of
# all four filters, once with one thread and once with two. Rireda pans at a constant zoom and
# angle, so every frame needs working memory of the same size. Prints the resident size of
# filterhost early in each run and at its end, and the checksums of both outputs.
# Usage: bench/long_run.sh [BUILD_DIR] [FRAMES]    (exit 1 when the memory grows or the bytes differ)
set -euo pipefail
build=${1:-build}
frames=${2:-20000}
filterhost=$(realpath "$build/filterhost")
chain=(-p motion -c "Config(320, 240, 0, 0, 30, 20, 0, 19999, 200000, 200000, 10000, 10000, 2)"
       -p Zudevararirer -p calmora -p tonvista)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run THREADS: the output's checksum, then the resident sizes (KiB) sampled every 0.5 s.
run() {
  local threads=$1
  ffmpeg -v error -f lavfi -i "testsrc2=size=320x240:rate=25" -frames:v "$frames" -f rawvideo -pix_fmt bgra - |
    "$filterhost" --quiet "${chain[@]}" --threads "$threads" --size 320x240 - - |
    md5sum | cut -d' ' -f1 > "$work/sum.$threads" &
  local pipeline=$!
  local pid=""
  while [ -z "$pid" ] && kill -0 "$pipeline" 2>/dev/null; do pid=$(pgrep -n -f "^$filterhost --quiet" || true); sleep 0.1; done
  : > "$work/rss.$threads"
  while [ -n "$pid" ] && [ -e "/proc/$pid/status" ]; do
    awk '/^VmRSS/ {print $2}' "/proc/$pid/status" >> "$work/rss.$threads" 2>/dev/null || true
    sleep 0.5
  done
  wait "$pipeline"
}

status=0
for threads in 1 2; do
  start=$(date +%s.%N)
  run "$threads"
  seconds=$(echo "$(date +%s.%N) - $start" | bc -l)
  samples=$(wc -l < "$work/rss.$threads")
  # Early: the largest sample of the first tenth of the run (after the first frames); end: the last.
  early=$(head -n $(((samples + 9) / 10 + 1)) "$work/rss.$threads" | sort -n | tail -1)
  peak=$(sort -n "$work/rss.$threads" | tail -1)
  last=$(grep -v '^$' "$work/rss.$threads" | tail -1)
  printf '%d thread(s): %d frames in %.1f s; resident %.1f MiB early, %.1f MiB at the end, %.1f MiB at most; output %s\n' \
    "$threads" "$frames" "$seconds" "$(echo "$early / 1024" | bc -l)" "$(echo "$last / 1024" | bc -l)" \
    "$(echo "$peak / 1024" | bc -l)" "$(cat "$work/sum.$threads")"
  # Flat: no more than 1 MiB above the early level at any later point.
  if [ "$peak" -gt $((early + 1024)) ]; then
    echo "memory grew during the run (threads $threads)" >&2
    status=1
  fi
done
if [ "$(cat "$work/sum.1")" != "$(cat "$work/sum.2")" ]; then
  echo "one and two threads give different bytes" >&2
  status=1
fi
exit "$status"
