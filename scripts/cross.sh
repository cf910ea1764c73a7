#!/usr/bin/env bash
# rowmark for another Debian architecture, built, tested and packaged on this one:
# scripts/cross.sh ARCH (arm64, armhf, i386, ppc64el, s390x), after make build.
#   - the target's libraries unpacked into build/cross/ARCH/root (scripts/cross_root.sh)
#   - the cross preset built with Debian's cross compiler into build/cross/ARCH/build
#   - its unit tests and fuzz replays under qemu-user (ctest --preset cross)
#   - the host's end-to-end tests driving that build's rowmark under qemu-user on a native Xvfb
#   - its package, build/cross/ARCH/build/rowmark_<version>_ARCH.deb, checked by lintian
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:?usage: scripts/cross.sh ARCH}
export ROWMARK_CROSS_ARCH=$arch
dir=$PWD/build/cross/$arch
build=$dir/build
jobs=${JOBS:-$(nproc)}
step() { echo "cross $arch: $*"; }

host_e2e=build/release/tests/e2e/rowmark_e2e
[ -x "$host_e2e" ] || { echo "cross: no $host_e2e (make build builds it)" >&2; exit 1; }

bash scripts/cross_root.sh "$arch" "$dir"
[ -f "$build/build.ninja" ] || cmake --preset cross >"$dir/configure.log" 2>&1 ||
  { tail -30 "$dir/configure.log" >&2; exit 1; }
step "building"
cmake --build --preset cross -j "$jobs" >"$dir/build.log" 2>&1 || { grep -E -A5 'error|FAILED' "$dir/build.log" | head -60 >&2; exit 1; }

step "unit tests and fuzz replays under qemu-user"
ctest --preset cross >"$dir/ctest.log" 2>&1 || { tail -60 "$dir/ctest.log" >&2; exit 1; }
grep -E '^[0-9]+% tests passed' "$dir/ctest.log"
emulator=($(sed -n 's/^ROWMARK_CROSS_EMULATOR:[A-Z]*=//p' "$build/CMakeCache.txt" | tr ';' ' '))
cases=$("${emulator[@]}" "$build/tests/rowmark_tests" --gtest_list_tests | grep -c '^  ')
echo "  $cases unit cases in those suites"

# The tests start the program by a path of their own: a script runs it through the emulator, with
# the process id and exit status the program's own.
step "the host's end-to-end tests driving the $arch rowmark"
program=$dir/rowmark
printf '#!/bin/sh\nexec %s %s "$@"\n' "${emulator[*]}" "$build/src/app/rowmark" >"$program"
chmod 0755 "$program"
# Those that start the host's own programs (a faulty one, one without its layout, one holding its
# bridge back, a copy under another name) test nothing of this build's program and are left out.
host_only='ErrorBoxE2E.*:ModuleE2E.AModuleThatCannotServe*:RowmarkNoDisplay.*:RowmarkIdentity.*'
host_only+=':RowmarkLostServer.*:DesktopE2E.ALaunchEndsWhenTheFirstFrameIsShown'
status=0
ROWMARK_E2E_BINARY=$program "$host_e2e" --gtest_filter="-$host_only" >"$dir/e2e.log" 2>&1 || status=$?
grep -E '^\[  (FAILED|PASSED) ' "$dir/e2e.log" | sed 's/^/  /'
[ "$status" -eq 0 ] || { grep -B8 '^\[  FAILED' "$dir/e2e.log" | head -60 >&2; exit 1; }

step "package"
deb=$(bash scripts/package.sh "$build")
lintian --fail-on error,warning "$deb" 2>&1 | grep -v 'root privileges' || true
lintian --fail-on error,warning "$deb" >/dev/null 2>&1 || { echo "cross: lintian reports errors or warnings" >&2; exit 1; }
extracted=$dir/package-files
rm -rf "$extracted"
dpkg-deb -x "$deb" "$extracted"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || { echo "cross: $deb is not for $arch" >&2; exit 1; }
# objdump, which cannot read another processor's code, only looks for stack clash probes here.
for file in "$extracted"/usr/bin/rowmark "$extracted"/usr/lib/*/rowmark/rowmark-atspi.so; do
  hardening-check --nocfprotection --quiet "$file" 2>/dev/null || { hardening-check --nocfprotection "$file"; exit 1; }
done
echo "  $deb: Depends: $(dpkg-deb -f "$deb" Depends)"
step "passed"
