#!/usr/bin/env bash
# Coverage-guided fuzzing of every input that crosses a trust boundary: builds build-fuzz/
# with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer, then runs each
# target for SECONDS (default 180) on its seed corpus (tests/fuzz/corpus/<target>/) plus
# what earlier runs found (kept in $FUZZ_WORK, default ~/.cache/filters-fuzz, outside the
# tree). Prints executions and findings per target; exits 1 when a target found something
# (its reproducer is left in $FUZZ_WORK/findings/<target>/).
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-180}
shift || true
work=${FUZZ_WORK:-$HOME/.cache/filters-fuzz}

if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  echo "== installing clang and libFuzzer" >&2
  apt-get update >/dev/null
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends clang libfuzzer-14-dev libclang-rt-14-dev >/dev/null
fi
scripts/setup.sh >/dev/null

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFILTERS_SANITIZE=ON -DFILTERS_FUZZ=ON \
  -DFILTERS_TESTS=OFF -DFILTERS_BENCH=OFF >/dev/null
scripts/quiet_build.sh build-fuzz fuzz_targets

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(find build-fuzz/fuzz -maxdepth 1 -type f -name '*_fuzzer' -printf '%f\n' | sort)
fi

# A refused allocation is an answer (the code reports it); a leak or a crash is a finding.
export ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
total=0 found=0
printf '%-26s %12s %10s %8s %6s\n' target executions per-second findings slow
for target in "${targets[@]}"; do
  corpus=$work/corpus/$target findings=$work/findings/$target
  mkdir -p "$corpus" "$findings"
  log=$work/$target.log
  status=0
  build-fuzz/fuzz/"$target" -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=4096 -timeout=20 \
    -artifact_prefix="$findings/" "$corpus" "tests/fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  runs=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$log" | tail -1)
  rate=$(sed -nE 's/^stat::average_exec_per_sec: *([0-9]+).*/\1/p' "$log" | tail -1)
  # Crashes, leaks, timeouts and memory limits are findings; a unit slower than 10 s is listed
  # apart (on a loaded machine it may only show the load).
  n=$(find "$findings" -type f ! -name 'slow-unit-*' | wc -l)
  slow=$(find "$findings" -type f -name 'slow-unit-*' | wc -l)
  if [ "$status" -ne 0 ] && [ "$n" -eq 0 ]; then n=1; fi  # stopped without leaving a reproducer
  printf '%-26s %12s %10s %8s %6s\n' "$target" "${runs:-0}" "${rate:-0}" "$n" "$slow"
  total=$((total + ${runs:-0}))
  found=$((found + n))
  if [ "$n" -gt 0 ]; then grep -m3 -E 'ERROR|FINDING|runtime error' "$log" | sed 's/^/    /' >&2 || true; fi
done
echo "executions: $total, findings: $found (logs and reproducers in $work)"
[ "$found" -eq 0 ]
