#!/usr/bin/env bash
# `cmake --install` into a scratch prefix: filterhost, its plug-ins found relative to it,
# the man page in step with --help, the README.
# Usage: linux_install_test.sh BUILD_DIR VERSION
build=$1 version=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/test_lib.sh"  # a scratch folder to work in; check, finish
source "$here/package_checks.sh"

cmake --install "$build" --prefix "$PWD/prefix" > install.txt 2>&1
check "install status" test $? -eq 0
for file in bin/filterhost lib/filterhost/plugins/{motion,Zudevararirer,Calmora,Tonvista}.so \
            share/man/man1/filterhost.1.gz share/doc/filterhost/README.md; do
  check "installed: $file" test -s "prefix/$file"
done
# Moved elsewhere after installing: the plug-ins are found relative to the program.
mv prefix moved
check_installed_host moved/bin/filterhost "$version"
check_man_page moved/share/man/man1/filterhost.1.gz moved/bin/filterhost
finish
