#!/usr/bin/env bash
# Runs a Windows program of the cross build under wine (or $WINE), quietly. A persistent
# wineserver (started by test.sh) keeps each start cheap.
export WINEDEBUG=-all
# Where wine's 32-bit side runs on qemu's user emulation, a Windows process with two
# threads at once crashes the emulator: tests named *Concurrent* are left out there, and
# the plug-ins keep each frame on one thread (they run natively, under 64-bit wine and on
# real Windows with threads).
if [ -e /proc/sys/fs/binfmt_misc/qemu-i386 ] && [[ ${WINE:-wine} != *wine64 ]]; then
  [ -n "${GTEST_FILTER:-}" ] || export GTEST_FILTER='-*Concurrent*'
  export FILTERS_THREADS=1
fi
# Wine may start its service processes from this one, and they keep the descriptors they
# inherit. Given a pipe, one of them would keep it open after the program ends, and the
# reader (ctest, a test's pipeline) would wait for ever. So the program writes to files,
# which are passed on when it ends.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
# A program that has not ended after three minutes is taken to hang in wine (seen at exit
# under emulation): it fails, and test.sh runs it once more.
timeout 180 "${WINE:-wine}" "$@" >"$work/out" 2>"$work/err" || status=$?
cat "$work/out"
cat "$work/err" >&2
exit "$status"
