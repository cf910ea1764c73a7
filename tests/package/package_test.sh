#!/usr/bin/env bash
# package_test.sh BUILD_DIR: the package made twice from one build gives the same bytes, holds no
# path of the build, and what it installs passes Debian's and freedesktop's checkers.
set -euo pipefail
build=$(realpath "$1")
tree=$(realpath "$(dirname "$0")/../..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

mkdir "$work/a" "$work/b"
first=$(bash "$tree/scripts/package.sh" "$build" "$work/a")
sleep 1 # what takes its time from the clock would differ now
second=$(bash "$tree/scripts/package.sh" "$build" "$work/b")
cmp "$first" "$second" || fail "two packages of the same build differ"

dpkg-deb -x "$first" "$work/x"
for path in "$tree" "$build"; do
  ! grep -rqaF "$path" "$work/x" || fail "the package holds the path $path"
done
desktop-file-validate "$work/x/usr/share/applications/rowmark.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --pedantic "$work/x/usr/share/metainfo/"*.metainfo.xml || fail "appstreamcli validate"
man --warnings -l -P cat "$work/x/usr/share/man/man1/rowmark.1.gz" >"$work/man.txt" 2>"$work/man.err"
[ ! -s "$work/man.err" ] || fail "the manual page warns: $(cat "$work/man.err")"
grep -q '^ENVIRONMENT' "$work/man.txt" || fail "the manual page does not render"
# Debian's hardening on the program and its module. Control-flow protection is left out of the
# check: the code has it, but Debian 12's own C start files do not, so no program linked against
# them is marked as having it.
for file in usr/bin/rowmark usr/lib/*/rowmark/rowmark-atspi.so; do
  hardening-check --nocfprotection "$work/x/"$file || fail "hardening-check $file"
done
status=0
lintian --fail-on error,warning "$first" >"$work/lintian.txt" 2>&1 || status=$?
grep -v 'root privileges' "$work/lintian.txt" || true
[ "$status" -eq 0 ] || fail "lintian reports errors or warnings"
