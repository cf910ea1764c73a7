#!/usr/bin/env bash
# Takes a screenshot of rowmark's window under an Xvfb of its own: scripts/screenshot.sh OUT.png [BINARY]
# With ROWS="3 5", clicks those rows first, as a user would.
set -euo pipefail
out=${1:?usage: screenshot.sh OUT.png [BINARY]}
binary=${2:-build/release/src/app/rowmark}

exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null & echo "pid $!")
read -r _ xvfb_pid <&3
read -r display_number <&3
display=":$display_number"
trap 'kill "$app_pid" "$xvfb_pid" 2>/dev/null || true' EXIT

DISPLAY=$display "$binary" &
app_pid=$!
for _ in $(seq 100); do
  geometry=$(DISPLAY=$display xwininfo -name Form1 2>/dev/null | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width/{w=$2} /Height/{h=$2} END{if (w) print w "x" h "+" x "+" y}')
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
