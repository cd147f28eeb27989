#!/usr/bin/env bash
# Runs a program of the 64-bit Windows build under 64-bit wine, in a prefix of its own
# (a prefix made by 32-bit wine cannot run 64-bit programs).
export WINE=/usr/lib/wine/wine64
export WINEPREFIX=${WINE64_PREFIX:-${WINEPREFIX:-$HOME/.wine}-64}
# Threads run under 64-bit wine wherever it runs: no test is left out.
export GTEST_FILTER=${GTEST_FILTER:-*}
exec "$(dirname "$0")/wine_run.sh" "$@"
