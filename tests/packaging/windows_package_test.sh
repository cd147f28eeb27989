#!/usr/bin/env bash
# The Windows zip as a user unpacks it: the layout the host expects, help files readable in
# Notepad, the manual's pictures present, filterhost.exe finding the plug-ins beside it, and
# (under wine) the Help buttons of the packaged dialogs naming files that are in the package.
# Usage: windows_package_test.sh ZIP STAND_IN_HOST VERSION
zip=$1 stand_in=$2 version=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/test_lib.sh"  # a scratch folder to work in; check, finish
check "zip exists" test -f "$zip"
cmake -E tar xf "$zip"

expected=(plugins/motion.vdf plugins/Zudevararirer.vdf plugins/Calmora.vdf plugins/Tonvista.vdf
          plugins/Tonvista.txt "plugins/Zudevararirer Manual/index.html" filterhost.exe README.txt)
for file in "${expected[@]}"; do check "packaged: $file" test -s "$file"; done
# The 64-bit plug-ins and filterhost.exe in a folder of their own, with the help files.
for file in "${expected[@]}"; do
  [ "$file" = README.txt ] || check "packaged: 64-bit/$file" test -s "64-bit/$file"
done
# Which processor each file is built for, from its PE header: i386 at the top, x86-64 in 64-bit/.
machine() { x86_64-w64-mingw32-objdump -f "$1" | sed -n 's/.*file format //p'; }
for file in plugins/*.vdf filterhost.exe; do
  check "$file is 32-bit" test "$(machine "$file")" = pei-i386
  check "64-bit/$file is 64-bit" test "$(machine "64-bit/$file")" = pei-x86-64
done

for text in plugins/Tonvista.txt README.txt; do
  check "$text: plain ASCII" sh -c "! LC_ALL=C grep -q '[^[:print:][:space:]]' '$text'"
  check "$text: every line ends CR LF" perl -ne 'exit 1 unless /\r\n\z/' "$text"
done
check "README names the version" grep -q "$version" README.txt

# Every picture the manual shows is beside it, as a PNG.
manual="plugins/Zudevararirer Manual"
mapfile -t pictures < <(grep -o 'src="[^"]*"' "$manual/index.html" | sed 's/src="//; s/"$//')
check "manual has pictures" test "${#pictures[@]}" -ge 4
for picture in "${pictures[@]}"; do
  check "manual picture $picture" sh -c "head -c 8 '$manual/$picture' | grep -q PNG"
done

# The packaged filterhost finds the packaged plug-ins beside it. (Their messages go apart:
# wine under emulation adds its own to stderr.)
wine_run() { "$here/../../scripts/wine_run.sh" "$@"; }
wine_run ./filterhost.exe --version > version.txt 2>version-err.txt
check "filterhost --version" test "$(tr -d '\r' < version.txt)" = "filterhost $version"
wine_run ./filterhost.exe --list > list.txt 2>list-err.txt
check "filterhost --list: four plug-ins" test "$(grep -c '^[A-Za-z]*: ' list.txt)" -eq 4

if [ -x /usr/lib/wine/wine64 ]; then
  (cd 64-bit && "$here/../../scripts/wine64_run.sh" ./filterhost.exe --list > ../list64.txt 2>../list64-err.txt)
  check "64-bit filterhost --list: four plug-ins" test "$(grep -c '^[A-Za-z]*: ' list64.txt)" -eq 4
fi

# A stand-in host in the package's folder: the dialogs' Help paths name packaged files.
cp "$stand_in" VideoHost.exe
wine_run ./VideoHost.exe > host.txt 2>&1
status=$?
check "help paths name packaged files (stand-in host)" test "$status" -eq 0
[ "$status" -eq 0 ] || cat host.txt >&2
finish
