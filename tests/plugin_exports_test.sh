#!/usr/bin/env bash
# Every built plug-in module exports exactly its two entry points: a module that showed
# the functions of its static libraries could bind to another module's code in one process.
# A Windows module (32-bit or 64-bit) also imports from Windows' own DLLs only: a user copies
# one file.
# Usage: plugin_exports_test.sh PLUGIN_DIR SUFFIX
set -uo pipefail
dir=$1 suffix=$2
expected=$'VirtualdubFilterModuleDeinit\nVirtualdubFilterModuleInit2'
failures=0 modules=0
for module in "$dir"/*"$suffix"; do
  [ -e "$module" ] || continue
  modules=$((modules + 1))
  if [ "$suffix" = .vdf ]; then
    # The name table of the export directory: "[   0] Name" lines.
    # (The x86-64 objdump reads both PE formats.)
    exports=$(x86_64-w64-mingw32-objdump -p "$module" | sed -n 's/^\t\[ *[0-9]*\] \([A-Za-z_][A-Za-z0-9_@]*\)$/\1/p' | sort)
    others=$(x86_64-w64-mingw32-objdump -p "$module" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z' |
             grep -vxE '(comctl32|comdlg32|gdi32|kernel32|msvcrt|shell32|user32)\.dll')
    if [ -n "$others" ]; then
      echo "FAIL: $(basename "$module") imports from" $others
      failures=$((failures + 1))
    fi
  else
    exports=$(nm -D --defined-only "$module" | awk '{print $3}' | sort)
  fi
  if [ "$exports" != "$expected" ]; then
    echo "FAIL: $(basename "$module") exports:" $exports
    failures=$((failures + 1))
  fi
done
echo "$modules modules checked, $failures with other exports"
[ "$modules" -eq 4 ] && [ "$failures" -eq 0 ]
