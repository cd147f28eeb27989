#!/usr/bin/env bash
# The .deb installed with dpkg -x into a scratch root: its files, its dependencies, the
# installed filterhost run on a PNG and on a video; lintian finds no errors in it.
# Usage: deb_package_test.sh DEB VERSION
deb=$1 version=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/test_lib.sh"  # a scratch folder to work in; check, finish
source "$here/package_checks.sh"

check "deb exists" test -f "$deb"
dpkg -x "$deb" root
check "unpacked" test -x root/usr/bin/filterhost
check "version field" test "$(dpkg-deb -f "$deb" Version)" = "$version"
depends=$(dpkg-deb -f "$deb" Depends)
for package in ffmpeg libc6 libstdc++6; do
  check "depends on $package" grep -qE "(^|, )${package//+/\\+}( |,|$)" <<<"$depends"
done
check_installed_host root/usr/bin/filterhost "$version"
check_man_page root/usr/share/man/man1/filterhost.1.gz root/usr/bin/filterhost

# A short video through the installed program (ffmpeg, which the package depends on).
if command -v ffmpeg >/dev/null; then
  ffmpeg -v error -f lavfi -i "testsrc2=size=64x48:rate=10:duration=1" -c:v ffv1 -y in.mkv
  root/usr/bin/filterhost --quiet -p calmora -p tonvista in.mkv out.mkv
  check "runs filters on a video" test "$(ffprobe -v error -count_frames -select_streams v:0 \
    -show_entries stream=nb_read_frames,width,height -of csv=p=0 out.mkv)" = "64,48,10"
else
  echo "SKIP: no ffmpeg for the video run" >&2
fi

if command -v lintian >/dev/null; then
  lintian --tag-display-limit 0 "$deb" > lintian.txt 2>&1
  check "lintian: no errors" sh -c "! grep -q '^E:' lintian.txt"
  grep -E '^(E|W):' lintian.txt >&2
else
  echo "SKIP: no lintian" >&2
fi
finish
