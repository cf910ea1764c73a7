#!/usr/bin/env bash
# The package as a user meets it: scripts/package_check.sh [BUILD_DIR]. A fresh Debian 12 root
# (debootstrap, minimal variant, from the mirror this machine's apt uses) in a temporary folder; the
# package installed there with apt, its dependencies from the archive; the installed program run
# under an Xvfb outside the root and checked by the end-to-end tests; its launcher entry, icon and
# manual page looked up as a desktop would; then purged, leaving none of its files. Everything it
# started is stopped and the root removed, also after a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/release}")
arch=$(dpkg --print-architecture)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$build/rowmark_${version}_${arch}.deb
e2e=$build/tests/e2e/rowmark_e2e
[ -f "$deb" ] || { echo "package-check: no $deb (make package builds it)" >&2; exit 1; }
[ -x "$e2e" ] || { echo "package-check: no $e2e (make build builds it)" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "package-check: debootstrap and chroot need root" >&2; exit 1; }

work=$(mktemp -d /tmp/rowmark-package-check-XXXXXX)
root=$work/root
log=$work/log

# Every process whose root is ours was started by this check.
stop_started() {
  local pid
  for pid in /proc/[0-9]*; do
    [ "$(readlink "$pid/root" 2>/dev/null)" = "$root" ] && kill -KILL "${pid#/proc/}" 2>/dev/null || true
  done
}
cleanup() {
  local status=$?
  stop_started
  [ -z "${xvfb_pid:-}" ] || kill "$xvfb_pid" 2>/dev/null || true
  if [ "$status" -ne 0 ] && [ -s "$log" ]; then
    echo "package-check: failed; the last lines of its log:" >&2
    tail -n 30 "$log" >&2
  fi
  mountpoint -q "$root/proc" 2>/dev/null && umount "$root/proc"
  # --one-file-system: never into anything still mounted inside.
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
  DEBIAN_FRONTEND=noninteractive "$@"; }
step() { echo "package-check: $*"; }

# The archive as this machine's apt reaches it: the main suite for debootstrap, all of them for apt.
mapfile -t suites < <(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Identifier: Packages' |
  awk '$2 ~ /^bookworm(-updates|-security)?$/ && $3 == "main"' | sort -u)
mirror=$(printf '%s\n' "${suites[@]}" | awk '$2 == "bookworm" {print $1; exit}')
[ -n "$mirror" ] || { echo "package-check: apt here has no bookworm main to bootstrap from" >&2; exit 1; }

step "debootstrap --variant=minbase bookworm from $mirror"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$log" 2>&1
printf 'deb %s\n' "${suites[@]}" >"$root/etc/apt/sources.list"
mount -t proc proc "$root/proc"
in_root apt-get update -qq >>"$log" 2>&1

step "apt-get install ./$(basename "$deb")"
cp "$deb" "$root/tmp/"
before=$(in_root dpkg-query -W -f='${Package}\n' | sort)
in_root sh -c "cd /tmp && apt-get install -y -q ./$(basename "$deb")" >>"$log" 2>&1
added=$(comm -13 <(echo "$before") <(in_root dpkg-query -W -f='${Package}\n' | sort) | tr '\n' ' ')
echo "  installed with its dependencies: $added"
in_root dpkg-query -L rowmark >"$work/files"
in_root dpkg-query -W -f='  Depends: ${Depends}\n  Recommends: ${Recommends}\n  Installed-Size: ${Installed-Size} KiB\n' rowmark

step "the installed /usr/bin/rowmark under an Xvfb outside the root, checked by the end-to-end tests"
# The tests' Xvfb listens on the abstract socket, which the root shares; its socket file is linked
# in as well where /tmp is one file system with the root.
cat >"$work/rowmark" <<EOF
#!/bin/sh
mkdir -p "$root/tmp/.X11-unix"
ln -f "/tmp/.X11-unix/X\${DISPLAY#:}" "$root/tmp/.X11-unix/" 2>/dev/null
exec chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 DISPLAY="\$DISPLAY" /usr/bin/rowmark
EOF
chmod 0755 "$work/rowmark"
tests='RowmarkE2E.WindowHasItsTitleClassPidIconAndStoredGeometry:RowmarkE2E.FirstFrameIsExactlyWhatTheRendererDraws'
tests+=':RowmarkE2E.ClicksToggleTheHighlightOfARow:RowmarkE2E.CtrlCPutsTheRowsOnTheClipboard'
tests+=':RowmarkE2E.DeleteWindowEndsWithCodeZero:ModuleE2E.TheModuleIsNotMappedAtTheFirstFrameAndIsOnceTheBridgeStarts'
status=0
ROWMARK_E2E_BINARY=$work/rowmark "$e2e" --gtest_filter="$tests" >"$work/e2e.txt" 2>&1 || status=$?
cat "$work/e2e.txt" >>"$log"
grep -E '^\[ +(OK|FAILED|PASSED) +\]' "$work/e2e.txt" | sed 's/^/  /'
[ "$status" -eq 0 ] || { echo "package-check: the installed program failed the end-to-end tests" >&2; exit 1; }

step "without its Recommends: libxkbcommon0 removed, rowmark says once what it goes without"
in_root dpkg --purge libxkbcommon0 >>"$log" 2>&1
exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null & echo "pid $!")
read -r _ xvfb_pid <&3
read -r display_number <&3
export DISPLAY=:$display_number
for _ in $(seq 100); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.05
done
"$work/rowmark" 2>"$work/stderr" &
app_pid=$!
for _ in $(seq 100); do
  xdotool search --name '^Form1$' >/dev/null 2>&1 && break
  sleep 0.05
done
# Two letters of a Cyrillic layout, which only xkbcommon's table turns into text.
xdotool key Cyrillic_a Cyrillic_be Down
sleep 0.5
running=0
kill -0 "$app_pid" 2>/dev/null && running=1
kill "$app_pid" "$xvfb_pid" 2>/dev/null || true
wait "$app_pid" "$xvfb_pid" 2>/dev/null || true
unset DISPLAY
sed 's/^/  stderr: /' "$work/stderr"
[ "$running" -eq 1 ] || { echo "package-check: rowmark ended without libxkbcommon0" >&2; exit 1; }
[ "$(wc -l <"$work/stderr")" -eq 1 ] && grep -q 'libxkbcommon.so.0' "$work/stderr" ||
  { echo "package-check: without libxkbcommon0 rowmark should say so in one line" >&2; exit 1; }

step "launcher entry, icon and manual page, as a desktop finds them"
in_root apt-get install -y -q --no-install-recommends man-db hicolor-icon-theme desktop-file-utils >>"$log" 2>&1
entry=/usr/share/applications/rowmark.desktop
in_root desktop-file-validate "$entry"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$root$entry")
[ "$(in_root sh -c "command -v $exec_name")" = /usr/bin/rowmark ] || { echo "package-check: Exec=$exec_name is not /usr/bin/rowmark" >&2; exit 1; }
icon=$(sed -n 's/^Icon=//p' "$root$entry")
# The hicolor theme's own directory list, as an icon theme lookup reads it.
found=$(sed -n 's/^Directories=//p' "$root/usr/share/icons/hicolor/index.theme" | tr ',' '\n' |
  while read -r dir; do if [ -f "$root/usr/share/icons/hicolor/$dir/$icon.png" ]; then echo "$dir"; fi; done | tr '\n' ' ')
for size in 16 32 48 64 128 256; do
  case " $found " in *" ${size}x${size}/apps "*) ;; *) echo "package-check: no $icon.png at ${size}x${size} in hicolor's directories" >&2; exit 1 ;; esac
done
echo "  Exec=$exec_name -> /usr/bin/rowmark; Icon=$icon in hicolor: $found"
launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$root"/usr/share/metainfo/*.metainfo.xml)
[ -f "$root/usr/share/applications/$launchable" ] || { echo "package-check: the metainfo launches $launchable, which is not installed" >&2; exit 1; }
in_root man --warnings -P cat rowmark >"$work/man.txt" 2>"$work/man.err"
[ ! -s "$work/man.err" ] || { cat "$work/man.err" >&2; echo "package-check: man rowmark warned" >&2; exit 1; }
for section in NAME SYNOPSIS DESCRIPTION MOUSE KEYS CLIPBOARD ENVIRONMENT 'EXIT STATUS'; do
  grep -q "^$section" "$work/man.txt" || { echo "package-check: man rowmark has no $section" >&2; exit 1; }
done
echo "  man rowmark: $(wc -l <"$work/man.txt") lines, no warnings: $(grep -m1 -A1 '^NAME' "$work/man.txt" | tail -n 1 | tr -s ' ')"

step "apt-get purge rowmark"
in_root apt-get purge -y -q rowmark >>"$log" 2>&1
left=()
while read -r path; do
  [ "$path" != /. ] || continue
  [ -e "$root$path" ] || [ -L "$root$path" ] || continue
  # A folder another package owns too (/usr/share/man, hicolor's) stays; one of its own must go.
  [ -d "$root$path" ] && [ ! -L "$root$path" ] && in_root dpkg-query -S "$path" >/dev/null 2>&1 && continue
  left+=("$path")
done <"$work/files"
if [ ${#left[@]} -ne 0 ]; then
  echo "package-check: purge left ${left[*]}" >&2
  exit 1
fi
in_root dpkg-query -W rowmark >/dev/null 2>&1 && { echo "package-check: rowmark is still known to dpkg" >&2; exit 1; }
echo "  none of its $(wc -l <"$work/files") paths is left"
stop_started
step "passed"
