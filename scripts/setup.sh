#!/usr/bin/env bash
# Installs the Debian packages rowmark needs, only the missing ones: scripts/setup.sh [run|package|test]
#   run      building and running it (make run, make build)
#   package  that, and Debian's tools that make and check the .deb (make package)
#   test     all of it, and what only the tests, benchmarks and fuzzing need (make test)
#   cross ARCH  that, and Debian's cross compiler for ARCH (arm64, armhf, i386, ppc64el, s390x)
#            with qemu-user (make cross); the target's own libraries are not installed here
set -euo pipefail

run_packages=(
  g++ make cmake ninja-build pkg-config
  libfreetype-dev libfontconfig-dev libx11-dev libxext-dev fonts-dejavu-core
  # sd-bus's header only: the library itself is loaded at run time, as is xkbcommon for key names.
  libsystemd-dev libxkbcommon0
)
package_packages=(
  dpkg-dev fakeroot lintian appstream desktop-file-utils man-db
  # hardening-check
  devscripts
)
test_packages=(
  ccache clang-format clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev libbenchmark-tools python3-scipy python3-numpy libxtst-dev libxft-dev
  xvfb xauth x11-utils x11-apps x11-xkb-utils xkb-data xdotool xclip imagemagick openbox
  libdbus-1-dev at-spi2-core dbus-daemon dbus-bin libglib2.0-bin python3 python3-gi python3-pyatspi
  gir1.2-atspi-2.0 orca
  xsettingsd xfce4-settings
  debootstrap
)

# Debian's architecture -> its cross compiler's package.
cross_compiler() {
  case "$1" in
    arm64) echo g++-aarch64-linux-gnu ;;
    armhf) echo g++-arm-linux-gnueabihf ;;
    i386) echo g++-i686-linux-gnu ;;
    ppc64el) echo g++-powerpc64le-linux-gnu ;;
    s390x) echo g++-s390x-linux-gnu ;;
    *)
      echo "scripts/setup.sh: no cross build for '$1' (arm64, armhf, i386, ppc64el, s390x)" >&2
      exit 2
      ;;
  esac
}

case "${1:-test}" in
  run) packages=("${run_packages[@]}") ;;
  package) packages=("${run_packages[@]}" "${package_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${package_packages[@]}" "${test_packages[@]}") ;;
  cross)
    packages=("${run_packages[@]}" "${package_packages[@]}" "${test_packages[@]}" qemu-user
      "$(cross_compiler "${2:?usage: scripts/setup.sh cross ARCH}")")
    ;;
  *)
    echo "usage: scripts/setup.sh [run|package|test|cross ARCH]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "rowmark needs these packages; install them with:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
