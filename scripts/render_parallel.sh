#!/usr/bin/env bash
# Renders a video in frame slices with GNU parallel, here or on ssh hosts that share this
# folder, and joins them into OUTPUT. Every filter works frame by frame and --frames keeps
# the input's frame numbers, so the frames are those of one filterhost run, for any JOBS.
#
# Usage: render_parallel.sh INPUT OUTPUT [-j JOBS] [--sshlogin HOSTS] -- FILTERHOST-ARGS...
#   JOBS        slices, run at once as far as GNU parallel's job slots go (default: cores here)
#   HOSTS       GNU parallel's --sshlogin ("host1,host2", ":" is this machine). INPUT, OUTPUT's
#               folder and filterhost must have the same paths there (a shared folder).
#   FILTERHOST-ARGS  a filterhost run's filters and options: -p, -c, --chain, --threads,
#               --frames A-B (the range to cut; default: every frame), --first-frame N;
#               --lossless and --encoder-args apply to OUTPUT.
#   FILTERHOST  environment: the filterhost program (default: filterhost on PATH, else the
#               build/filterhost of the checkout this script is in).
# Each slice is written losslessly (FFV1 in .mkv) beside OUTPUT; the slices are joined with
# ffmpeg's concat demuxer and encoded once by filterhost, so OUTPUT gets filterhost's own
# encoder, with INPUT's sound, subtitles, chapters and metadata for the frames run. A failed slice fails the run with its message; OUTPUT appears only when complete.
set -euo pipefail

say() { echo "render_parallel: $*" >&2; }
fail() { say "$*"; exit 1; }
usage() { say "$*"; echo "usage: render_parallel.sh INPUT OUTPUT [-j JOBS] [--sshlogin HOSTS] -- FILTERHOST-ARGS..." >&2; exit 2; }

jobs=$(nproc) sshlogin='' positional=()
while (($#)); do
  case $1 in
    -j) (($# >= 2)) || usage "-j needs a number"; jobs=$2; shift 2 ;;
    --sshlogin) (($# >= 2)) || usage "--sshlogin needs hosts"; sshlogin=$2; shift 2 ;;
    --) shift; break ;;
    -*) usage "unknown option $1 (filterhost's options go after --)" ;;
    *) positional+=("$1"); shift ;;
  esac
done
((${#positional[@]} == 2)) || usage "expected INPUT and OUTPUT"
[[ $jobs =~ ^[1-9][0-9]*$ ]] || usage "-j: expected a positive number, found '$jobs'"
input=$(realpath -- "${positional[0]}")
output=${positional[1]}
[ -f "$input" ] || fail "${positional[0]}: no such file"
[[ $output == *%* || $output == - ]] && usage "OUTPUT must be one file"
outdir=$(realpath -- "$(dirname -- "$output")") || fail "$output: no such folder"
output=$outdir/$(basename -- "$output")

# FILTERHOST, else filterhost on PATH, else the build of the checkout this script is in.
filterhost=${FILTERHOST:-filterhost}
checkout_build=$(dirname -- "$(realpath -- "${BASH_SOURCE[0]}")")/../build/filterhost
if [ -z "${FILTERHOST-}" ] && ! command -v filterhost >/dev/null && [ -x "$checkout_build" ]; then
  filterhost=$checkout_build
fi
[[ $filterhost == */* ]] && filterhost=$(realpath -- "$filterhost")
command -v "$filterhost" >/dev/null || fail "$filterhost not found (set FILTERHOST, or build this checkout)"
command -v parallel >/dev/null || fail "GNU parallel not found (scripts/setup.sh installs it)"

# filterhost's arguments: those for every slice, those for the final encode, and the range.
slice_args=() final_args=() first=0 last='' first_number=''
while (($#)); do
  case $1 in
    --frames)
      [[ ${2-} =~ ^([0-9]+)-([0-9]*)$ ]] || usage "--frames: expected A-B or A-"
      first=${BASH_REMATCH[1]} last=${BASH_REMATCH[2]}; shift 2 ;;
    --first-frame) first_number=${2-}; shift 2 ;;
    --lossless|--alpha) final_args+=("$1"); shift ;;
    --encoder-args) final_args+=("$1" "${2-}"); shift 2 ;;
    -q|--quiet) shift ;;  # slices and the encode are quiet anyway
    --compare|--compare-frame|--progress|--configure|--save-chain|--print-config|--preview-frame|--size|--rate)
      usage "$1 is not for a split render" ;;
    -p|-c|--chain|--threads) slice_args+=("$1" "${2-}"); shift 2 ;;
    *) slice_args+=("$1"); shift ;;
  esac
done
[[ -z $first_number || $first_number =~ ^-?[0-9]+$ ]] || usage "--first-frame: expected a number"

probe() { ffprobe -v error -select_streams v:0 "$@"; }
# The frame count as filterhost takes it: the container's, else its packets counted. ffprobe
# prints a stream once more for each program holding it (MPEG-TS): the first line is kept,
# the whole output read (a pipe cut short by head would fail the probe under pipefail).
count=$(probe -show_entries stream=nb_frames -of csv=p=0 "file:$input" 2>/dev/null) || true
count=${count%%$'\n'*}
if ! [[ $count =~ ^[1-9][0-9]*$ ]]; then
  count=$(probe -count_packets -show_entries stream=nb_read_packets -of csv=p=0 "file:$input") ||
    fail "${positional[0]}: not a readable video"
  count=${count%%$'\n'*}
fi
[[ $count =~ ^[0-9]+$ ]] || fail "${positional[0]}: no video stream"
end=$count  # one past the last frame to run
if [ -n "$last" ]; then ((last + 1 < end)) && end=$((last + 1)); fi
((first < end)) || fail "${positional[0]}: --frames starts at $first, but the input has $count frames"
total=$((end - first))
((jobs > total)) && jobs=$total

work=$(mktemp -d "$outdir/.render_parallel.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The plan: one line per slice, "NAME A-B FIRST-NUMBER". The last slice ends where the range
# does ("A-" for the end), not at the count, so it takes every frame a single run would.
for ((k = 0; k < jobs; k++)); do
  a=$((first + k * total / jobs)) b=$((first + (k + 1) * total / jobs - 1))
  range=$a-$b
  ((k == jobs - 1)) && range=$a-$last
  printf '%05d %s %s\n' "$k" "$range" "$((${first_number:-$first} + a - first))"
done > "$work/plan"

numbering=()
[ -n "$first_number" ] && numbering=(--first-frame '{3}')
remote=()
[ -n "$sshlogin" ] && remote=(--sshlogin "$sshlogin")
# -q quotes every argument (Config lines have blanks and parentheses), for ssh too.
if ! parallel --halt now,fail=1 -j "$jobs" "${remote[@]}" --colsep ' ' -q \
    "$filterhost" -q "${slice_args[@]}" "${numbering[@]}" --frames '{2}' --lossless --no-audio --no-subtitles "$input" "$work/slice-{1}.mkv" \
    :::: "$work/plan"; then
  fail "a slice failed (its message above); nothing written to $output"
fi

# Join: the concat demuxer reads the slices in order; filterhost encodes them once, from raw
# frames at the input's rate, into a file beside OUTPUT that is renamed when complete.
while read -r name _; do
  slice=$work/slice-$name.mkv
  [ -s "$slice" ] || fail "slice $name is missing"
  printf "file '%s'\n" "${slice//\'/\'\\\'\'}"
done < "$work/plan" > "$work/list"
# The sound, subtitles, chapters and metadata come from INPUT, for the stretch the frames
# cover: from the time of frame FIRST (the FIRST-th presentation time, as filterhost counts).
streams_start=()
if ((first > 0)) || [ -n "$last" ]; then
  start=$(probe -show_entries packet=pts_time,flags -of csv=p=0 "file:$input" | grep -v ',.*D' | cut -d, -f1 |
          sort -g | sed -n "$((first + 1))p")
  [ -n "$start" ] && streams_start=(--streams-start "$start")
fi
joined=$work/joined.${output##*.}
[[ $(basename -- "$output") == *.* ]] || joined=$work/joined
# Join: the concat demuxer reads the slices in order into one lossless file, frame times kept;
# filterhost encodes it once, beside OUTPUT, renamed when complete.
if ! ffmpeg -v error -nostdin -f concat -safe 0 -i "$work/list" -map 0:v:0 -c copy -y "$work/all.mkv" 2>"$work/join.err" ||
   [ -s "$work/join.err" ] ||
   ! "$filterhost" -q --streams-from "$input" "${streams_start[@]}" "${final_args[@]}" "$work/all.mkv" "$joined"; then
  cat "$work/join.err" >&2
  fail "joining the slices failed; nothing written to $output"
fi
mv -f -- "$joined" "$output"
