#!/usr/bin/env bash
# Runs a Windows program of the cross build under wine, quietly. A persistent
# wineserver (started by test.sh) keeps each start cheap.
export WINEDEBUG=-all
# Where wine's 32-bit side runs on qemu's user emulation, a Windows process with two
# threads at once crashes the emulator: tests named *Concurrent* are left out there
# (they run natively and on real Windows).
if [ -e /proc/sys/fs/binfmt_misc/qemu-i386 ] && [ -z "${GTEST_FILTER:-}" ]; then
  export GTEST_FILTER='-*Concurrent*'
fi
exec wine "$@"
