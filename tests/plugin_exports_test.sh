#!/usr/bin/env bash
# Every built plug-in module exports exactly its two entry points: a module that showed
# the functions of its static libraries could bind to another module's code in one process.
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
    exports=$(i686-w64-mingw32-objdump -p "$module" | sed -n 's/^\t\[ *[0-9]*\] \([A-Za-z_][A-Za-z0-9_@]*\)$/\1/p' | sort)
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
