#!/usr/bin/env bash
# Builds the Debian package from the release build, with Debian's own tools and no network:
# scripts/package.sh [BUILD_DIR [OUT_DIR]] -> OUT_DIR (default BUILD_DIR)/rowmark_<version>_<arch>.deb
# The same commit gives the same bytes: times come from the commit, files and modes are fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/release}")
out=$(realpath "${2:-$build}")
source_dir=$PWD
packaging=$source_dir/packaging

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
changelog_version=$(dpkg-parsechangelog -l "$packaging/changelog" -S Version)
if [ "$version" != "$changelog_version" ]; then
  echo "package.sh: the build is version $version, packaging/changelog's newest entry $changelog_version" >&2
  exit 1
fi
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || dpkg-parsechangelog -l "$packaging/changelog" -S Timestamp)
fi
export SOURCE_DATE_EPOCH
date=$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y-%m-%d)
arch=$(dpkg --print-architecture)
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
strip=$(cache CMAKE_STRIP)
strip=${strip:-strip}
# A cross build (cmake/cross.cmake): its architecture, and the libraries it was built against in
# the target's root, for dpkg-shlibdeps to read.
shlibdeps_dirs=()
cross_arch=$(cache ROWMARK_CROSS_ARCH)
if [ -n "$cross_arch" ]; then
  arch=$cross_arch
  export DEB_HOST_ARCH=$arch
  shlibdeps_dirs=(-S"$(cache ROWMARK_CROSS_ROOT)")
fi

# dpkg-shlibdeps and dpkg-gencontrol work in a source tree's debian/ folder: a staging one of our own.
stage=$out/package
rm -rf "$stage"
mkdir -p "$stage/debian/rowmark/DEBIAN"
root=$stage/debian/rowmark
cp "$packaging/control" "$packaging/changelog" "$stage/debian/"

DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
# As Debian's own packages strip: no symbols, no compiler notes.
modules=$(cd "$root" && find usr/lib -name '*.so' | LC_ALL=C sort)
[ -n "$modules" ] || { echo "package.sh: the build installed no accessibility module" >&2; exit 1; }
for file in usr/bin/rowmark $modules; do
  "$strip" --remove-section=.comment --remove-section=.note --strip-unneeded "$root/$file"
done

install -D -m 0644 "$packaging/org.example.rowmark.metainfo.xml" "$root/usr/share/metainfo/org.example.rowmark.metainfo.xml"
mkdir -p "$root/usr/share/man/man1" "$root/usr/share/doc/rowmark"
sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$date/" "$packaging/rowmark.1" | gzip -9n >"$root/usr/share/man/man1/rowmark.1.gz"
gzip -9n <"$packaging/changelog" >"$root/usr/share/doc/rowmark/changelog.gz"
cp "$packaging/copyright" "$root/usr/share/doc/rowmark/copyright"

find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod 0644 {} +
chmod 0755 "$root/usr/bin/rowmark"

(
  cd "$stage"
  # The module too: what it needs is the package's to depend on.
  dpkg-shlibdeps "${shlibdeps_dirs[@]}" -Tdebian/rowmark.substvars debian/rowmark/usr/bin/rowmark $(printf "debian/rowmark/%s " $modules)
  dpkg-gencontrol -prowmark -Tdebian/rowmark.substvars -Pdebian/rowmark
  cd debian/rowmark
  find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum >DEBIAN/md5sums
  chmod 0644 DEBIAN/control DEBIAN/md5sums
)
# Every file the commit's time, whatever the times of the tree it was built in.
find "$root" -print0 | xargs -0 touch --no-dereference --date="@$SOURCE_DATE_EPOCH"

deb=$out/rowmark_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"
