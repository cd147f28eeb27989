#!/usr/bin/env bash
# Times filterhost against the ffmpeg filter a user would pick instead, each as a
# whole process over the same 50-frame 1080p raw clip, single-threaded.
# Usage: bench/compare_ffmpeg.sh [BUILD_DIR] [NAME...]   (names: the files in bench/compare/)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
shift || true
FILTERHOST=$(cd "$build" && pwd)/filterhost
WIDTH=1920 HEIGHT=1080 FRAMES=50 RUNS=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
CLIP=$work/clip_1080p.bgra

# A clip with texture, edges, noise and low contrast, so no filter takes a shortcut.
ffmpeg -v error -f lavfi -i "testsrc2=size=${WIDTH}x${HEIGHT}:rate=25,noise=alls=12:allf=t,eq=contrast=0.6" \
  -frames:v "$FRAMES" -pix_fmt bgra -f rawvideo -y "$CLIP"

# median_seconds "COMMAND": median wall time of RUNS runs of the shell command (output
# discarded), timed by this shell itself so that no helper process (date, a second bash)
# is counted: starting a process costs several milliseconds on some machines.
seconds() {
  local TIMEFORMAT=%R
  { time eval "$1" >/dev/null 2>&1; } 2>&1 || { echo "failed: $1" >&2; return 1; }
}
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
median_seconds() {
  local times=() i
  for ((i = 0; i < RUNS; i++)); do times+=("$(seconds "$1")") || return 1; done
  median "${times[@]}"
}

# compare LABEL "OURS..." "THEIRS...": prints both medians and ours/theirs.
compare() {
  local label=$1 ours=$2 theirs=$3 a b
  a=$(median_seconds "$ours")
  b=$(median_seconds "$theirs")
  printf '%-28s filterhost %7.3f s   ffmpeg %7.3f s   ratio %.3f\n' "$label" "$a" "$b" "$(echo "$a / $b" | bc -l)"
}

RAW_IN="-f rawvideo -pix_fmt bgra -s ${WIDTH}x${HEIGHT} -i $CLIP"
FFMPEG_ST="ffmpeg -v error -threads 1 -filter_threads 1"

names=("$@")
if ((${#names[@]} == 0)); then
  for f in "$here"/compare/*.sh; do names+=("$(basename "$f" .sh)"); done
fi
for name in "${names[@]}"; do
  # shellcheck source=/dev/null
  source "$here/compare/$name.sh"
done
