#!/usr/bin/env bash
# scripts/render_parallel.sh with GNU parallel running local jobs: 1, 2 and 5 slices of a clip
# through a chain with Rireda (its output depends on the frame number) give the frames of one
# filterhost run; a failed slice fails the run and leaves nothing. The Kubernetes manifest in
# docs/ is checked as YAML (no cluster here to run it).
# Usage: render_parallel_test.sh FILTERHOST   (RENDER_PARALLEL, K8S_MANIFEST: the files)
# shellcheck source=../../support/test_lib.sh
source "${TEST_LIB:-$(dirname "$0")/../../support/test_lib.sh}"

manifest() {
  python3 - "$K8S_MANIFEST" <<'PY'
import sys, yaml
docs = [d for d in yaml.safe_load_all(open(sys.argv[1])) if d]
job = next(d for d in docs if d.get("kind") == "Job")
job_body = job["spec"]
pod_body = job_body["template"]["spec"]
assert job["apiVersion"] == "batch/v1"
assert job_body["completionMode"] == "Indexed" and job_body["completions"] >= 1 and job_body["parallelism"] >= 1
container = pod_body["containers"][0]
script = " ".join(container["command"] + container.get("args", []))
assert "JOB_COMPLETION_INDEX" in script and "--frames" in script and "--lossless" in script, script
assert pod_body["restartPolicy"] in ("Never", "OnFailure")
mounts = {m["name"] for m in container["volumeMounts"]}
assert mounts <= {v["name"] for v in pod_body["volumes"]}
assert container["command"] == ["bash", "-c"] and len(container["args"]) == 1
open("k8s-slice.sh", "w").write(container["args"][0])  # run below, as its pods would
PY
}
check "Kubernetes manifest" manifest

command -v ffmpeg >/dev/null && command -v parallel >/dev/null || { echo "skipped: no ffmpeg or GNU parallel"; finish; exit 77; }
export FILTERHOST=${host[-1]}
render() { bash "$RENDER_PARALLEL" "$@"; }
decode() { ffmpeg -v error -i "$1" -f rawvideo -pix_fmt bgra -; }

# 23 frames with B-frames (the slices seek into it), and a chain whose output follows the frame number.
ffmpeg -v error -f lavfi -i "testsrc2=size=64x48:rate=10" -frames:v 23 -c:v libx264 -bf 2 -g 9 -pix_fmt yuv420p -y in.mkv
chain=(-p motion -c "Config(64,48,5,-3,0,0,2,20,100000,80000,-30000,45000,4)" -p tonvista)
run -q "${chain[@]}" --lossless in.mkv single.mkv
decode single.mkv > single.bgra
check "single run" test "$(stat -c %s single.bgra)" -eq $((23 * 64 * 48 * 4))
for jobs in 1 2 5; do
  check "$jobs slices" render in.mkv "out$jobs.mkv" -j "$jobs" -- "${chain[@]}" --lossless
  check "$jobs slices: the single run's frames" cmp -s <(decode "out$jobs.mkv") single.bgra
done
# Over ssh: GNU parallel's ssh replaced by a stand-in that notes the host and runs the
# command here, so the quoting of every argument for a remote shell is tested too.
cat > fake-ssh <<'SH'
#!/usr/bin/env bash
while [[ $1 == -* ]]; do case $1 in -o|-p|-l|-S) shift 2 ;; *) shift ;; esac; done
echo "$1" >> "$(dirname "$0")/hosts.log"; shift
[ "${1-}" = -- ] && shift
export SHELL=/bin/bash  # sshd sets the login shell; GNU parallel runs the job with it
exec bash -c "$*"
SH
chmod +x fake-ssh
check "over ssh" env PARALLEL_SSH="$PWD/fake-ssh" bash "$RENDER_PARALLEL" in.mkv ssh.mkv -j 4 --sshlogin 2/hostA,2/hostB \
  -- "${chain[@]}" --lossless
check "over ssh: the single run's frames" cmp -s <(decode ssh.mkv) single.bgra
check "over ssh: both hosts" test "$(sort -u hosts.log | tr '\n' ' ')" = "hostA hostB "

# The Kubernetes pods' script, run here for each completion index on a "shared" folder, joined
# as README shows: the frames of one run of its chain.
mkdir shared
sed -i "s#/shared#$PWD/shared#g" k8s-slice.sh
for k in 0 1 2; do
  JOB_COMPLETION_INDEX=$k SLICES=3 FRAMES=23 INPUT=$PWD/in.mkv PATH="$(dirname "$FILTERHOST"):$PATH" bash k8s-slice.sh
done
(cd shared && for f in slices/slice-*.mkv; do echo "file '$f'"; done > slices.txt)
ffmpeg -v error -f concat -safe 0 -i shared/slices.txt -f rawvideo -pix_fmt bgra - > k8s.bgra
run -q -p calmora -c "Config(3, 1, 0)" -p tonvista in.mkv k8s-single.bgra
check "Kubernetes slices: the single run's frames" cmp -s k8s.bgra k8s-single.bgra

# A range with its own frame numbers, into H.264 as filterhost encodes it.
run -q "${chain[@]}" --frames 4-17 --first-frame 100 in.mkv single.mp4
check "range in 3 slices" render in.mkv out.mp4 -j 3 -- "${chain[@]}" --frames 4-17 --first-frame 100
check "range: the single run's frames" cmp -s <(decode out.mp4) <(decode single.mp4)
check "no slices left" test -z "$(compgen -G '.render_parallel.*')"

# Sound: the joined output has the sound of a single run, whole and for a range (the same
# packets: both cut the input's sound at the first frame's time, for as long as the frames).
ffmpeg -v error -f lavfi -i "testsrc2=size=64x48:rate=10" -f lavfi -i sine=f=440 -t 2.3 -c:v libx264 -bf 2 -g 9 \
  -pix_fmt yuv420p -c:a aac -metadata title=Sound -y av.mp4
sound() { ffmpeg -v error -i "$1" -map 0:a -c copy -f framemd5 - | grep -v '^#'; }
for frames in "" "--frames 4-17"; do
  # shellcheck disable=SC2086
  run -q -y "${chain[@]}" $frames av.mp4 single-av.mp4
  # shellcheck disable=SC2086
  check "sound ${frames:-whole}" render av.mp4 out-av.mp4 -j 3 -- "${chain[@]}" $frames
  check "sound ${frames:-whole}: the single run's frames" cmp -s <(decode out-av.mp4) <(decode single-av.mp4)
  check "sound ${frames:-whole}: the single run's sound" cmp -s <(sound out-av.mp4) <(sound single-av.mp4)
  check "sound ${frames:-whole}: title" test "$(ffprobe -v error -show_entries format_tags=title -of csv=p=0 out-av.mp4)" = Sound
done

# The last slice meets a damaged end: the run fails with that slice's message, nothing left.
head -c $(($(stat -c %s in.mkv) * 9 / 10)) in.mkv > cut.mkv
render cut.mkv broken.mkv -j 3 -- "${chain[@]}" 2>err.txt
check "failed slice: exit 1" test $? -eq 1
check "failed slice: its message" grep -q "^filterhost: .*cut.mkv: damaged input" err.txt
check "failed slice: the run says so" grep -q "^render_parallel: a slice failed" err.txt
check "failed slice: no output" test ! -e broken.mkv
check "failed slice: no slices left" test -z "$(compgen -G '.render_parallel.*')"
check "bad usage" test "$(render in.mkv x.mkv -- --compare c.png 2>/dev/null; echo $?)" -eq 2
finish
