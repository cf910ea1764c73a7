#!/usr/bin/env bash
# The libraries of another Debian architecture, unpacked into a root of their own for a cross build
# and for qemu-user: scripts/cross_root.sh ARCH [DIR] -> DIR (default build/cross/ARCH)/root.
# An apt of its own (its lists, cache and an empty dpkg status under DIR/apt) downloads the
# packages and all they depend on from the archive the host's apt uses; dpkg -x unpacks them. The
# host's dpkg, its architectures and its installed packages stay as they were.
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:?usage: scripts/cross_root.sh ARCH [DIR]}
dir=$(realpath -m "${2:-build/cross/$arch}")
root=$dir/root
apt_dir=$dir/apt

# What the build, the unit tests and the program under qemu read from the target's side.
packages=(
  libc6-dev libstdc++-12-dev
  libfreetype-dev libfontconfig-dev libx11-dev libxext-dev libxtst-dev libsystemd-dev libxkbcommon0
  libgtest-dev libgmock-dev fonts-dejavu-core
)
stamp=$dir/root.stamp
want="$arch ${packages[*]}"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
  exit 0
fi

mkdir -p "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/etc/preferences.d"
: >"$apt_dir/status"
cat >"$apt_dir/apt.conf" <<CONF
APT::Architecture "$arch";
APT::Architectures { "$arch"; };
APT::Install-Recommends "false";
Dir::State "$apt_dir/state";
Dir::State::status "$apt_dir/status";
Dir::Cache "$apt_dir/cache";
Dir::Etc::Preferences "$apt_dir/etc/preferences";
Dir::Etc::PreferencesParts "$apt_dir/etc/preferences.d";
Debug::NoLocking "true";
CONF
export APT_CONFIG=$apt_dir/apt.conf
echo "cross: the $arch packages from the archive"
apt-get update -qq
apt-get install -y -qq --download-only "${packages[@]}" >"$apt_dir/download.log" 2>&1 ||
  { tail -20 "$apt_dir/download.log" >&2; exit 1; }

rm -rf "$root"
mkdir -p "$root/DEBIAN"
# Their symbols and shlibs files too, where dpkg-shlibdeps -S looks for a library it finds in a
# package tree: the package's dependencies come from them as from installed packages.
for deb in "$apt_dir"/cache/archives/*.deb; do
  dpkg-deb -x "$deb" "$root"
  dpkg-deb --info "$deb" symbols >>"$root/DEBIAN/symbols" 2>/dev/null || true
  dpkg-deb --info "$deb" shlibs >>"$root/DEBIAN/shlibs" 2>/dev/null || true
done
# Links that name an absolute path point inside the root, wherever it is.
find "$root" -type l -lname '/*' -print0 | while IFS= read -r -d '' link; do
  target=$(readlink "$link")
  ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$root$target")" "$link"
done
# What fontconfig-config's maintainer script would link for Debian's defaults (slight hinting, no
# bitmap fonts): the program draws its text there as on the host.
for conf in 10-hinting-slight.conf 70-no-bitmaps.conf; do
  ln -sfn ../../../usr/share/fontconfig/conf.avail/$conf "$root/etc/fonts/conf.d/$conf"
done
echo "$want" >"$stamp"
echo "cross: $(ls "$apt_dir"/cache/archives/*.deb | wc -l) packages unpacked into $root"
