#!/usr/bin/env bash
# Installs everything the builds, tests, benchmarks and demos need on a fresh
# Debian machine. Safe to run again: it only installs what is missing.
set -euo pipefail

packages=(cmake g++ make pkg-config googletest libbenchmark-dev libstb-dev frei0r-plugins-dev melt
          gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-bad
          g++-mingw-w64-i686 g++-mingw-w64-x86-64-posix ffmpeg libswscale-dev libavutil-dev
          wine wine32:i386 wine32-preloader:i386 wine64 qemu-user-static xvfb
          help2man lintian dpkg-dev valgrind parallel python3-yaml locales)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}" >&2
  dpkg --add-architecture i386
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Wine's 32-bit loader is an i386 ELF program. Kernels built without 32-bit
# support refuse it; then route i386 programs through qemu's user emulation.
if ! /lib/ld-linux.so.2 --help >/dev/null 2>&1; then
  binfmt=/proc/sys/fs/binfmt_misc
  [ -e "$binfmt/register" ] || mount -t binfmt_misc binfmt_misc "$binfmt"
  if [ ! -e "$binfmt/qemu-i386" ]; then
    printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' \
      > "$binfmt/register"
  fi
  /lib/ld-linux.so.2 --help >/dev/null 2>&1 || { echo "setup: cannot run 32-bit programs" >&2; exit 1; }
fi

# Calmora's dialog is Russian: its test and picture run wine in a Russian locale (code page 1251).
if ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then
  echo "setup: generating the ru_RU.UTF-8 locale" >&2
  sed -i 's/^# *\(ru_RU\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^ru_RU\.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/dev/null
fi
