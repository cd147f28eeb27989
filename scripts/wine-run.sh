#!/usr/bin/env bash
# Runs a Windows program of the cross build under wine, quietly. A persistent
# wineserver (started by test.sh) keeps each start cheap.
export WINEDEBUG=-all
exec wine "$@"
