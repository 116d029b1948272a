#!/usr/bin/env bash
# Checks the Debian package as an operator's machine meets it: its name and control
# fields, that dpkg installs it into a scratch root (a dpkg database of its own) with
# exactly the files it should own, that apt finds every dependency on this machine, that
# the installed programs run and the installed man pages render, that lintian finds
# nothing (the tags it may not fix are explained in packaging/lintian-overrides), and
# that removing it leaves nothing behind.
#
# Usage: package_test.sh PACKAGE.deb
set -euo pipefail

deb=$(realpath "$1")
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
for tool in dpkg-deb lintian file man apt-get; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/deps.sh)" >&2; exit 1; }
done
as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(fakeroot)

field() { dpkg-deb --field "$deb" "$1"; }
version=$(field Version)
[[ $(field Package) == vostra-util ]] || fail "Package is '$(field Package)'"
[[ $(field Architecture) == amd64 ]] || fail "Architecture is '$(field Architecture)'"
[[ $(basename "$deb") == "vostra-util_${version}_amd64.deb" ]] || fail "the file is named $(basename "$deb")"
depends=$(field Depends)
for library in libc6 libtinfo6 libstdc++6; do
  [[ $depends == *"$library ("* ]] || fail "Depends ($depends) has no versioned $library"
done
# The screen is drawn from the terminfo entry alone: no curses library is needed.
[[ $depends != *libncurses* ]] || fail "Depends ($depends) names a curses library"

# Every dependency is there to be had: apt would install the package and nothing else
# (the build needed the same libraries).
plan=$(apt-get --simulate install "$deb" 2>&1) || fail "apt-get cannot install it: $plan"
others=$(grep '^Inst ' <<<"$plan" | grep -v '^Inst vostra-util ' || true)
[[ -z $others ]] || fail "apt-get would install more than the package: $others"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
# The scratch database knows no other package: only the dependency check is forced.
"${as_root[@]}" dpkg --root="$root" --force-depends --install "$deb" >"$root/install.log" 2>&1 ||
  { fail "dpkg --install into $root failed: $(cat "$root/install.log")"; exit 1; }
[[ $(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' vostra-util) == "install ok installed" ]] ||
  fail "dpkg does not list the package as installed"

expected_files="/usr/bin/vostra-sim
/usr/bin/vostra-util
/usr/share/doc/vostra-util/README.md
/usr/share/doc/vostra-util/changelog.gz
/usr/share/doc/vostra-util/copyright
/usr/share/lintian/overrides/vostra-util
/usr/share/man/man1/vostra-sim.1.gz
/usr/share/man/man1/vostra-util.1.gz"
owned=$(dpkg-query --admindir="$root/var/lib/dpkg" -L vostra-util | while read -r path; do
  [[ -d $root$path ]] || echo "$path"
done | sort)
[[ $owned == "$expected_files" ]] || fail "the package owns: $(tr '\n' ' ' <<<"$owned")"

# The installed programs run (their libraries are this machine's).
util_version=$("$root/usr/bin/vostra-util" --version) || fail "installed vostra-util --version failed"
[[ ${util_version:-} == "vostra-util $version" ]] || fail "installed vostra-util --version printed '${util_version:-}'"
sim_help=$("$root/usr/bin/vostra-sim" --help) || fail "installed vostra-sim --help failed"
[[ ${sim_help:-} == "Usage: vostra-sim"* ]] || fail "installed vostra-sim --help printed no usage"
for program in vostra-util vostra-sim; do
  description=$(file --brief "$root/usr/bin/$program")
  [[ $description == *ELF*", stripped" ]] || fail "$program is not a stripped ELF program: $description"
done

# The installed pages: gzip -9n (no name or time in the header), rendered by man.
export MANWIDTH=80 MANPAGER=cat LC_ALL=C MAN_DISABLE_SECCOMP=1
for program in vostra-util vostra-sim; do
  page=$root/usr/share/man/man1/$program.1.gz
  description=$(file --brief "$page")
  [[ $description == "gzip compressed data, max compression, from Unix"* && $description != *was* ]] ||
    fail "$program.1.gz is not gzip -9n: $description"
  rendered=$(man --warnings -l "$page" 2>"$root/$program.warnings") || fail "man -l $program.1.gz failed"
  [[ -s $root/$program.warnings ]] && fail "man -l $program.1.gz warns: $(cat "$root/$program.warnings")"
  grep -q "^NAME" <<<"$rendered" || fail "man -l $program.1.gz shows no NAME"
  grep -q "^ *$program - " <<<"$rendered" || fail "man -l $program.1.gz does not name $program"
done
util_page=$(man -l "$root/usr/share/man/man1/vostra-util.1.gz" | tr -s ' \n' '  ')
for phrase in "--list-ports Print the serial devices of this machine" "usually dialout" \
  "ESCDELAY How long, in milliseconds, a lone ESC waits" "over ssh on a slow or busy link"; do
  [[ $util_page == *"$phrase"* ]] || fail "the installed vostra-util page does not say \"$phrase\""
done
zcat "$root/usr/share/doc/vostra-util/changelog.gz" | head -1 | grep -q "^vostra-util ($version) " ||
  fail "the changelog's first entry is not version $version"
grep -q "^Files: \*" "$root/usr/share/doc/vostra-util/copyright" || fail "copyright is not in the Debian format"

# lintian, every level, with the package's own overrides: not one tag. One kind is left
# out here rather than overridden: a "misspelling" in a binary that is the start of its
# own correction ("anothe" for "another"). The linker keeps one copy of strings that end
# alike, so the checker reads texts cut mid-word; which ones changes with every build.
cut_word='spelling-error-in-binary ([^ ]+) \1[^ ]* '
tags=$(lintian --display-info --pedantic "$deb" 2>/dev/null | grep -E '^[EWIPX]: ' |
       grep -vE "$cut_word" || true)
[[ -z $tags ]] || fail "lintian: $tags"

"${as_root[@]}" dpkg --root="$root" --purge vostra-util >"$root/purge.log" 2>&1 || fail "dpkg --purge failed"
left=$(find "$root/usr" -mindepth 1 2>/dev/null || true)
[[ -z $left ]] || fail "removing the package left: $left"

((failures == 0)) || exit 1
echo "package checked: $(basename "$deb"), Depends: $depends"
