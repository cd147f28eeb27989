# Shared by the filterhost test scripts: sourced with "$@" = [EMULATOR] FILTERHOST.
# Gives run/status/check, a scratch folder as the working directory, and the summary.
set -u
host=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0 passes=0

# Under wine on qemu's user emulation a second thread crashes the emulator: one worker there.
emulated=0
if ((${#host[@]} > 1)); then emulated=1; fi
threads=()
if ((emulated)) && [ -e /proc/sys/fs/binfmt_misc/qemu-i386 ]; then threads=(--threads 1); fi

check() {  # check NAME COMMAND...
  local name=$1; shift
  if "$@"; then passes=$((passes + 1)); else echo "FAIL: $name" >&2; failures=$((failures + 1)); fi
}
run() { "${host[@]}" "$@" "${threads[@]}"; }
status() { run "$@" >/dev/null 2>err.txt; echo $?; }
# frames N W H: N raw frames of W x H, frame i filled with a pattern of its own.
frames() {
  perl -e 'my ($n, $w, $h) = @ARGV; for my $i (0 .. $n - 1) {
    print pack("V*", map { ($i * 2654435761 + $_ * 40503) & 0xffffffff } 0 .. $w * $h - 1) }' "$@"
}
# stamps FILE W H: the frame numbers a stamp filter wrote into each frame's first pixel.
stamps() {
  perl -e 'my ($f, $w, $h) = @ARGV; open my $in, "<:raw", $f or die; local $/ = \($w * $h * 4);
    my @n; while (my $frame = <$in>) { push @n, unpack("l<", $frame) } print "@n"' "$@"
}
finish() {
  echo "$passes passed, $failures failed"
  test "$failures" -eq 0
}
