#!/usr/bin/env bash
# Checks the Debian package that scripts/package.sh wrote into BUILD_DIR: unpacks it into a
# temporary root (dpkg -x), checks its files, control fields, icons and man page, plays the
# unpacked program headless at a fixed rate from another folder on the unpacked data (found
# from the program's own place) and compares its log and picture hashes with the build tree's
# program, checks the one-line error when the data is gone and RU99_DATA, then runs lintian.
# usage: tests/package/check_package.sh [BUILD_DIR]   (default build)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(cd "${1:-build}" && pwd)
fail() { echo "package check: $*" >&2; exit 1; }
shopt -s nullglob
debs=("$build"/ru99_*.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one ru99_*.deb in $build, found ${#debs[@]}"
deb=${debs[0]}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
root=$tmp/root
dpkg-deb -x "$deb" "$root"
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy
unset RU99_DATA

# The files: exactly these, nothing else.
icons=()
for s in 16 24 32 48 64 128 256; do icons+=("usr/share/icons/hicolor/${s}x$s/apps/ru99.png"); done
expected=(usr/bin/ru99 usr/bin/zrqpack usr/bin/zrqview
          usr/share/ru99/zrq.dat usr/share/ru99/dovorod.mac usr/share/ru99/test.xm usr/share/ru99/kx2.xm
          usr/share/man/man6/ru99.6.gz usr/share/man/man1/zrqpack.1.gz usr/share/man/man1/zrqview.1.gz
          usr/share/applications/ru99.desktop usr/share/doc/ru99/copyright usr/share/doc/ru99/changelog.gz
          "${icons[@]}")
diff <(printf '%s\n' "${expected[@]}" | LC_ALL=C sort) <(cd "$root" && find . -type f -printf '%P\n' | LC_ALL=C sort) \
  || fail "the package's files differ from the expected list (< expected, > in the package)"
for f in zrq.dat dovorod.mac test.xm kx2.xm; do
  cmp -s "$root/usr/share/ru99/$f" "$build/data/$f" || fail "usr/share/ru99/$f differs from the forged $build/data/$f"
done
"$root/usr/bin/zrqpack" check "$root/usr/share/ru99/zrq.dat" >/dev/null || fail "zrqpack check of the packaged zrq.dat failed"
for s in 16 24 32 48 64 128 256; do
  file -b "$root/usr/share/icons/hicolor/${s}x$s/apps/ru99.png" | grep -q "^PNG image data, $s x $s, 8-bit/color RGBA" \
    || fail "the ${s}x$s icon is not a $s x $s RGBA PNG"
done

# The control fields: libraries from the binaries, ffmpeg recommended for --record.
control=$(dpkg-deb -f "$deb")
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libsdl2 libxmp4 libpng16 zlib1g; do
  grep -q "\b$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
[ "$(dpkg-deb -f "$deb" Recommends)" = ffmpeg ] || fail "Recommends is not ffmpeg"
grep -q '^Installed-Size: [0-9]' <<<"$control" || fail "no Installed-Size"

# The desktop entry starts the installed program with its icon, without a terminal.
desktop=$root/usr/share/applications/ru99.desktop
grep -qx 'Exec=ru99' "$desktop" && grep -qx 'Icon=ru99' "$desktop" && grep -qx 'Terminal=false' "$desktop" \
  || fail "the desktop entry does not start ru99 with its icon without a terminal"

# The man pages name every option of the programs' --help (a new option needs its line).
for tool in ru99:man6/ru99.6.gz zrqview:man1/zrqview.1.gz; do
  program=${tool%%:*}
  page=$(zcat "$root/usr/share/man/${tool#*:}" | sed 's/\\-/-/g')
  for option in $("$root/usr/bin/$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -qE -- "$option([^a-z-]|$)" <<<"$page" || fail "the $program man page does not name $option"
  done
done
man --warnings -l -Tutf8 "$root/usr/share/man/man6/ru99.6.gz" 2>&1 >/dev/null | grep . && fail "man page warnings"

# The unpacked program, started from another folder, finds the unpacked data from its own
# place and plays the first part exactly as the build tree's program does.
args=(--headless --fps 60 --log --hash --end 1)
(cd "$tmp" && "$root/usr/bin/ru99" "${args[@]}") > "$tmp/unpacked.log" || fail "the unpacked program failed"
(cd "$tmp" && "$build/ru99" "${args[@]}") > "$tmp/build.log" || fail "the build's program failed"
grep -q hash "$tmp/unpacked.log" || fail "the unpacked program's log has no picture hashes"
diff "$tmp/build.log" "$tmp/unpacked.log" >/dev/null || fail "the unpacked program played differently"

# Without its data: one line naming where it looked, exit 1; RU99_DATA finds a moved folder.
mv "$root/usr/share/ru99" "$tmp/moved"
set +e
err=$(cd "$tmp" && "$root/usr/bin/ru99" --headless --fps 60 2>&1 >/dev/null)
status=$?
set -e
[ $status -eq 1 ] || fail "without data the program exited $status, not 1"
[ "$err" = "ru99: no data folder found: looked in $root/usr/share/ru99 (the installed data); give --data DIR or set RU99_DATA" ] \
  || fail "unexpected message without data: $err"
RU99_DATA=$tmp/moved "$root/usr/bin/zrqview" --list | grep -q '\.lws$' || fail "zrqview found no scenes through RU99_DATA"
mv "$tmp/moved" "$root/usr/share/ru99"

# lintian: errors and warnings fail the check; everything it says is shown.
lintian --info --fail-on error,warning "$deb"
echo "package check: $(basename "$deb") ($(du -k "$deb" | cut -f1) kB) passed"
