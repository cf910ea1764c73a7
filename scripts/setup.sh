#!/usr/bin/env bash
# Installs the Debian packages that building and testing rowmark need; only the missing ones.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache clang-format
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev libbenchmark-tools python3-scipy python3-numpy
  libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libx11-dev libxext-dev libxtst-dev libxft-dev libxkbcommon0
  xvfb xauth x11-utils x11-apps x11-xkb-utils xkb-data xdotool xclip imagemagick openbox
  libsystemd-dev libdbus-1-dev at-spi2-core dbus-daemon dbus-bin libglib2.0-bin python3 python3-gi python3-pyatspi
  gir1.2-atspi-2.0 orca
  xsettingsd xfce4-settings
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "rowmark needs these packages; install them with:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
