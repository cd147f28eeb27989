# Checks shared by the Linux package tests (sourced after test_lib.sh).

# check_installed_host FILTERHOST VERSION: the version, all four plug-ins listed, a PNG run.
check_installed_host() {
  local filterhost=$1 version=$2
  check "version" test "$("$filterhost" --version)" = "filterhost $version"
  "$filterhost" --list > list.txt 2>&1
  check "lists the four plug-ins" test "$(grep -cE '^(motion|Zudevararirer|Calmora|Tonvista): ' list.txt)" -eq 4
  # A 40 x 25 picture, half level 40, half level 200: Tonvista stretches it to 0 and 255.
  { head -c 2000 /dev/zero | tr '\0' '\050'; head -c 2000 /dev/zero | tr '\0' '\310'; } > in.bgra
  "$filterhost" --quiet --size 40x25 in.bgra in.png && "$filterhost" --quiet -p tonvista in.png out.png &&
    "$filterhost" --quiet out.png out.bgra
  check "runs a filter on a PNG" cmp -s out.bgra <({ head -c 2000 /dev/zero; head -c 2000 /dev/zero | tr '\0' '\377'; } |
    perl -pe 's/(...)./$1\0/gs')
}

# check_man_page PAGE.gz FILTERHOST: every option of --help is in the page and every option
# the page describes is in --help.
check_man_page() {
  local page=$1 filterhost=$2
  # The roff as text: font changes dropped, escaped minus signs as they are typed.
  zcat "$page" | sed -E 's/\\f[BIRP]//g; s/\\-/-/g' > page.txt
  check "man page names the program" grep -qE '^\.TH FILTERHOST "?1' page.txt
  options() { grep -oE '(^|[ ,])--?[a-z][a-z-]*' "$1" | sed 's/^[ ,]//' | sort -u; }
  "$filterhost" --help > help.txt
  options help.txt > help-options.txt
  options page.txt > page-options.txt
  check "help has options" test "$(wc -l < help-options.txt)" -ge 15
  check "man page and --help have the same options" diff help-options.txt page-options.txt
}
