#!/usr/bin/env bash
# Takes a screenshot of rowmark's window under an Xvfb of its own: scripts/screenshot.sh OUT.png [BINARY]
# With ROWS="3 5", clicks those rows first, as a user would.
set -euo pipefail
out=${1:?usage: screenshot.sh OUT.png [BINARY]}
binary=${2:-build/release/src/app/rowmark}
with_xvfb=${WITH_XVFB:-build/release/tests/support/xvfb/with_xvfb}

# Once more under an X server of its own.
if [ -z "${SCREENSHOT_ON_XVFB:-}" ]; then
  exec "$with_xvfb" -- env SCREENSHOT_ON_XVFB=1 bash "$0" "$@"
fi
display=$DISPLAY
trap 'kill "$app_pid" 2>/dev/null || true' EXIT

DISPLAY=$display "$binary" &
app_pid=$!
for _ in $(seq 100); do
  geometry=$(DISPLAY=$display xwininfo -name Form1 2>/dev/null | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width/{w=$2} /Height/{h=$2} END{if (w) print w "x" h "+" x "+" y}' || true)
  [ -n "$geometry" ] && break
  sleep 0.05
done
[ -n "$geometry" ] || { echo "screenshot.sh: the window did not appear" >&2; exit 1; }
sleep 0.3
read -r left top <<<"$(echo "$geometry" | awk -F'[x+]' '{print $3, $4}')"
for row in ${ROWS:-}; do
  # Grid client area at (58, 34) in the window; rows 22 pixels high under a 22-pixel header.
  DISPLAY=$display xdotool mousemove $((left + 58 + 150)) $((top + 34 + 22 * row + 11)) click 1
  sleep 0.6  # past the double-click time, so each click counts
done
sleep 0.2
mkdir -p "$(dirname "$out")"
DISPLAY=$display xwd -silent -root | convert xwd:- -crop "$geometry" +repage "$out"
echo "wrote $out ($geometry)"
