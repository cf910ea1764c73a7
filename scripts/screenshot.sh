#!/usr/bin/env bash
# Takes a screenshot of rowmark's window under an Xvfb of its own: scripts/screenshot.sh OUT.png [BINARY]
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
  geometry=$(DISPLAY=$display xwininfo -name Form1 2>/dev/null | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width/{w=$2} /Height/{h=$2} END{if (w) print w"x"h"+"x"+y}')
  [ -n "$geometry" ] && break
  sleep 0.05
done
[ -n "$geometry" ] || { echo "screenshot.sh: the window did not appear" >&2; exit 1; }
sleep 0.5
mkdir -p "$(dirname "$out")"
DISPLAY=$display xwd -silent -root | convert xwd:- -crop "$geometry" +repage "$out"
echo "wrote $out ($geometry)"
