#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what lands there: both programs run
# from the prefix, and both man pages are found by man, render at 80 columns without a
# warning, carry the sections and facts an operator looks for, and name exactly the
# options that the programs accept.
#
# Usage: install_test.sh CMAKE BUILD_DIR VERSION
set -euo pipefail

cmake=$1 build=$2 version=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Text with every run of blanks and line ends made one space, so that a phrase is found
# wherever the formatter broke its lines.
flat() { tr -s ' \n' '  ' <"$1"; }

# The --options named in a text, sorted and unique.
options_in() { grep -oE -- '--[a-z][a-z-]*[a-z]' | sort -u || true; }

# The lines of a rendered page from heading $2 up to the next heading.
section() { awk -v heading="$2" '/^[A-Z]/ { inside = ($0 == heading) } inside' "$1"; }

expect_phrases() {
  local page=$1 text
  shift
  text=$(flat "$page")
  for phrase in "$@"; do
    [[ $text == *"$phrase"* ]] || fail "$(basename "$page"): no \"$phrase\""
  done
}

command -v man >/dev/null || { echo "FAIL: man is not installed (Debian package man-db)" >&2; exit 1; }

env -u DESTDIR "$cmake" --install "$build" --prefix "$prefix" >/dev/null

for program in vostra-util vostra-sim; do
  [[ -x $prefix/bin/$program ]] || fail "bin/$program is not installed"
  [[ -f $prefix/share/man/man1/$program.1 ]] || fail "share/man/man1/$program.1 is not installed"
done
((failures == 0)) || exit 1

# The installed programs run from the prefix.
util_version=$("$prefix/bin/vostra-util" --version)
[[ $util_version == "vostra-util $version" ]] || fail "vostra-util --version printed '$util_version'"
util_help=$("$prefix/bin/vostra-util" --help)
sim_help=$("$prefix/bin/vostra-sim" --help)
[[ $sim_help == "Usage: vostra-sim"* ]] || fail "vostra-sim --help printed no usage"

rendered=$(mktemp -d)
trap 'rm -rf "$prefix" "$rendered"' EXIT
export MANPATH=$prefix/share/man MANPAGER=cat MANWIDTH=80 LC_ALL=C MAN_DISABLE_SECCOMP=1

for program in vostra-util vostra-sim; do
  source=$prefix/share/man/man1/$program.1
  page=$rendered/$program.txt

  # man finds the page of the prefix by name.
  found=$(man -w "$program" 2>/dev/null || true)
  [[ $found == "$source" ]] || fail "man -w $program gave '$found', not $source"

  man --warnings -l "$source" >"$page" 2>"$rendered/$program.warnings" || fail "man -l $program.1 failed"
  [[ -s $rendered/$program.warnings ]] && fail "man --warnings on $program.1: $(cat "$rendered/$program.warnings")"
  if command -v groff >/dev/null; then
    warnings=$(groff -man -ww -z "$source" 2>&1)
    [[ -z $warnings ]] || fail "groff -ww on $program.1: $warnings"
  fi

  long=$(awk 'length > 80' "$page")
  [[ -z $long ]] || fail "$program.1 renders lines wider than 80 columns: $long"
  grep -q "^\.TH .* \"vostra $version\"" "$source" || fail "$program.1 does not name version $version"

  for heading in NAME SYNOPSIS DESCRIPTION OPTIONS FILES "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    grep -qx "$heading" "$page" || fail "$program.1 has no $heading section"
  done
done

util_page=$rendered/vostra-util.txt
sim_page=$rendered/vostra-sim.txt
grep -qx ENVIRONMENT "$util_page" || fail "vostra-util.1 has no ENVIRONMENT section"

expect_phrases "$util_page" \
  "vostra-util - label printer utility for the model 7316" \
  "VOSTRA_COM1 The device of COM1:, by default /dev/ttyS0." \
  "VOSTRA_COM2 The device of COM2:, by default /dev/ttyS1." \
  "at least 80 columns by 25 rows" \
  "keeps no settings between runs" \
  "Any other argument, or a second one, is named on standard error before the usage text, and the program exits with status 2." \
  "Esc and Yes" "Hit any key to return to system" "128+n" "SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2 or SIGALRM" \
  "SIGPIPE and SIGXFSZ are ignored" \
  "\"CAN'T OPEN COM PORT\"" "for 2 seconds, and starts the program again with the default settings" \
  "LOG.DAT The terminal mode capture, in the current directory; appended to" \
  "whatever the case of the name on disk" "created with this upper-case name" \
  "\"TRANSMISSION STOPPED\"" "\"TRANSMISSION ABORTED\"" "\"READ ABORTED\"" \
  "Alt-1 Send ESC (27)" "Alt-C Clear" "Alt-L Switch the capture" \
  "\"Logging Data to File (LOG.DAT)\"" "\"ASCII HEX VALUE\"" "\"ACSII CHARACTER\"" \
  "Com Port" "Baud Rate" "Parity Bit" "Data Bits" "Stop Bits" "Print Sample Label" \
  "Image Orientation" "Flash Label Name" \
  "vostra-sim --link /tmp/ttyVOSTRA & VOSTRA_COM1=/tmp/ttyVOSTRA vostra-util" \
  "vostra-sim(1)"

expect_phrases "$sim_page" \
  "vostra-sim - model 7316 label printer simulator on a pseudo-terminal" \
  "prints the path of its device on standard output" \
  "SIGTERM, SIGINT or SIGHUP" "--link path" \
  "2 A bad command line" \
  "vostra-sim --link /tmp/ttyVOSTRA & VOSTRA_COM1=/tmp/ttyVOSTRA vostra-util" \
  "vostra-util(1)"

# Every default that vostra-sim --help states as a number or a fraction of the buffer,
# the page states too.
while read -r default; do
  expect_phrases "$sim_page" "$default"
done < <(grep -oE 'default [0-9/]+' <<<"$sim_help" | sort -u)

# The options each page documents are exactly those the program's --help names, and an
# example uses no option that does not exist.
util_options=$(options_in <<<"$util_help")
sim_options=$(options_in <<<"$sim_help")
[[ $(section "$util_page" OPTIONS | options_in) == "$util_options" ]] ||
  fail "vostra-util.1 OPTIONS differ from --help: $(section "$util_page" OPTIONS | options_in | tr '\n' ' ')"
[[ $(section "$sim_page" OPTIONS | options_in) == "$sim_options" ]] ||
  fail "vostra-sim.1 OPTIONS differ from --help: $(section "$sim_page" OPTIONS | options_in | tr '\n' ' ')"
unknown=$(comm -23 <(options_in <"$util_page") <(printf '%s\n' "$util_options" "$sim_options" | sort -u))
[[ -z $unknown ]] || fail "vostra-util.1 names options no program has: $unknown"
unknown=$(comm -23 <(options_in <"$sim_page") <(printf '%s\n' "$sim_options"))
[[ -z $unknown ]] || fail "vostra-sim.1 names options vostra-sim does not have: $unknown"

((failures == 0)) || exit 1
echo "installed and checked: bin/vostra-util, bin/vostra-sim, share/man/man1/vostra-util.1, vostra-sim.1"
