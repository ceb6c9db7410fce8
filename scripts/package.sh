#!/usr/bin/env bash
# Builds the Debian package of ru99 from a build tree: the program, the archive tool, the scene
# viewer, the forged data, the icon, the man pages and the desktop entry, installed under /usr
# into a staging folder; the libraries it needs worked out from the binaries (dpkg-shlibdeps).
# Only the targets the package holds are built (the rest of the build tree is left as it is).
# Writes BUILD_DIR/ru99_<version>_<arch>.deb and prints its path.
# usage: [DEBFULLNAME=NAME DEBEMAIL=ADDRESS] scripts/package.sh [BUILD_DIR]   (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build}
bash scripts/setup.sh
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target ru99 zrqpack zrqview data icon >/dev/null
build=$(cd "$build" && pwd)

version=$("$build/ru99" --version | awk '{print $2}')
arch=$(dpkg --print-architecture)
work=$build/deb
pkg=$work/debian/ru99
rm -rf "$work"
mkdir -p "$work/debian"
# The package's source files; the changelog carries the version (and the date every file of the
# package is stamped with, so the same tree makes the same package).
# The maintainer: DEBFULLNAME and DEBEMAIL as for Debian's own tools; the project has no
# address of its own yet, so without them the address is a reserved, undeliverable one.
maintainer="${DEBFULLNAME:-ru99 developers} <${DEBEMAIL:-ru99@example.invalid}>"
cp packaging/debian/copyright "$work/debian/"
for f in control changelog; do
  sed -e "s/@RU99_VERSION@/$version/" -e "s|@RU99_MAINTAINER@|$maintainer|" packaging/debian/$f > "$work/debian/$f"
done
export SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH=$(cd "$work" && dpkg-parsechangelog -STimestamp)

umask 022
DESTDIR=$pkg cmake --install "$build" --prefix /usr --strip >/dev/null
doc=$pkg/usr/share/doc/ru99
mkdir -p "$doc"
cp "$work/debian/copyright" "$doc/copyright"
gzip -9n < "$work/debian/changelog" > "$doc/changelog.gz"
find "$pkg/usr/share/man" -type f -exec gzip -9n {} +

mkdir -p "$pkg/DEBIAN"
(cd "$work" && dpkg-shlibdeps -Tdebian/ru99.substvars debian/ru99/usr/bin/*)
(cd "$work" && dpkg-gencontrol -pru99 -Pdebian/ru99 -Tdebian/ru99.substvars -fdebian/files)
(cd "$pkg" && find usr -type f | LC_ALL=C sort | xargs md5sum > DEBIAN/md5sums)
chmod 0644 "$pkg/DEBIAN/control" "$pkg/DEBIAN/md5sums"
find "$pkg" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +

deb=$build/ru99_${version}_${arch}.deb
rm -f "$build"/ru99_*.deb
dpkg-deb --root-owner-group -Zxz --build "$pkg" "$deb" >/dev/null
echo "$deb"
